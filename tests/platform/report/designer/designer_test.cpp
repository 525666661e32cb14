// The report designer as a user drives it: the field list, the mouse and the keys on the page,
// the property panel, undo, saving, closing and the files it leaves behind.
#include "platform/report/designer/designer.h"
#include "platform/report/designer/designerproperties.h"
#include "platform/report/designer/designerscene.h"
#include "platform/report/designer/designerview.h"
#include "platform/report/designer/screenfit.h"
#include "platform/report/preview/preview.h"
#include "platform/report/engine/report.h"
#include "support/modal_helper.h"
#include "support/prompt_recorder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace velorin::report {
namespace {

using test::PromptRecorder;
using test::RecordedPrompt;

// The data band of the sample, the designer's setup and the printing helper all use this name;
// they have to agree for the band to find its rows.
const QString kSource = QStringLiteral("frDBDataSet1");

}  // namespace

// Stands outside the unnamed namespace because Template belongs to velorin::report and
// argument-dependent lookup does not search unnamed namespaces inside it. A failed comparison then
// prints both templates as text.
void PrintTo(const Template& t, std::ostream* os) { *os << serializeTemplate(t).toStdString(); }

namespace {

// Positions and sizes are in millimetres, measured from the top left corner of the band that will
// hold the object.
ReportObject text(const QString& s, double x, double y, double w, double h) {
  ReportObject o;
  o.text = s;
  o.x = x;
  o.y = y;
  o.width = w;
  o.height = h;
  return o;
}

// A page header, one data line of code and name, and a page footer; 15 mm margins.
Template sample() {
  Template t;
  t.title = QStringLiteral("Relatório de Servidores");
  Band header;
  header.kind = BandKind::PageHeader;
  header.height = 10;
  header.objects = {text(QStringLiteral("Nome"), 20, 2, 40, 5)};
  Band data;
  data.kind = BandKind::MasterData;
  data.dataSource = kSource;
  data.height = 6;
  // The code covers x 0 to 15 and the name 20 to 80. Many tests below rely on these edges, on the
  // gap between them and on the free room to the right of 80.
  data.objects = {text(QStringLiteral("[codigo]"), 0, 0, 15, 5), text(QStringLiteral("[nome]"), 20, 0, 60, 5)};
  Band footer;
  footer.kind = BandKind::PageFooter;
  footer.height = 8;
  footer.objects = {text(QStringLiteral("Página [page] de [pages]"), 120, 1, 60, 5)};
  // The order has to match the indexes kHeader, kData and kFooter below.
  t.bands = {header, data, footer};
  return t;
}

// Indexes into the sample as it was built. Once a band is inserted above the data, kData no longer
// names the data band.
constexpr int kHeader = 0, kData = 1, kFooter = 2;
const ObjectRef kCodigo{kData, 0}, kNome{kData, 1}, kTitulo{kHeader, 0};

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The pointers lead into r, so the report must outlive their use. A temporary report will do when
// the result is used within the same expression.
std::vector<const DisplayItem*> textItems(const PreparedReport& r, const QString& s) {
  std::vector<const DisplayItem*> out;
  for (const PreparedPage& page : r.pages)
    for (const DisplayItem& item : page.items)
      if (item.kind == DisplayItem::Kind::Text && item.text == s) out.push_back(&item);
  return out;
}

// Each test works on its own copy of the sample file and three rows of data. The usual course is
// open(), then mouse, key or action helpers, then a look at the live template, at the file, or at
// a report printed from the file.
class DesignerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath(QStringLiteral("Relservidores.lrf"));
    saveTemplateFile(sample(), path);
    // Kept as raw bytes, so a test can show that the file was not even rewritten with equal
    // content.
    original = readFile(path);
    rows.setFields({QStringLiteral("codigo"), QStringLiteral("nome"), QStringLiteral("cpf")});
    rows.addRow({1, QStringLiteral("Ana Souza"), QStringLiteral("111.111.111-11")});
    rows.addRow({2, QStringLiteral("Bruno Lima"), QStringLiteral("222.222.222-22")});
    rows.addRow({3, QStringLiteral("Carla Dias"), QStringLiteral("333.333.333-33")});
  }

  // The designer at its full size, as on a screen with room for it (the test screen is smaller),
  // unless `asOpened`: as it opens on the test screen.
  void open(bool asOpened = false) {
    // Destroys an earlier designer first, so that calling open() a second time in a test reads the
    // file again with no old window around.
    dialog.reset();
    DesignerSetup setup;
    // The designer gets the address of rows, which therefore has to live longer than the dialog.
    setup.sources.insert(kSource, &rows);
    setup.previewTitle = QStringLiteral("Relatório de Servidores");
    dialog = std::make_unique<DesignerDialog>(path, setup);
    if (!asOpened) dialog->resize(1200, 820);
    dialog->show();
    // Without an exposed and active window, mouse and key events or a change of focus may not
    // arrive. An ASSERT in a helper leaves the helper alone, so the test body still runs on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->view()->setFocus();
  }

  // Returns the live template, not a copy. A test that needs an earlier state has to copy it
  // before the next edit.
  const Template& templ() const { return dialog->document().templ(); }
  const ReportObject& object(ObjectRef r) const { return objectAt(templ(), r); }
  QWidget* viewport() const { return dialog->view()->viewport(); }
  // Scene coordinates are millimetres and the result is whole pixels, so a position can be off by
  // part of a pixel. The tests aim away from the halfway points of the grid for expected places to
  // come out exact.
  QPoint at(QPointF mm) const { return dialog->view()->mapFromScene(mm); }
  QPointF centre(ObjectRef r) const { return dialog->scene()->objectRect(r).center(); }

  void click(QPointF mm, Qt::KeyboardModifiers mods = {}) { QTest::mouseClick(viewport(), Qt::LeftButton, mods, at(mm)); }
  // Sends moves at a quarter, half, three quarters and the whole of the way, so the page sees a
  // drag in progress before the release.
  void drag(QPointF from, QPointF to) {
    QTest::mousePress(viewport(), Qt::LeftButton, {}, at(from));
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(viewport(), at(from + (to - from) * i / 4.0));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at(to));
  }
  void key(int k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(dialog->view(), static_cast<Qt::Key>(k), mods); }
  void trigger(const char* name) {
    QAction* a = dialog->action(QString::fromLatin1(name));
    ASSERT_NE(a, nullptr) << name;
    // Triggering a disabled action does nothing and reports nothing, so that case is made a
    // failure here.
    ASSERT_TRUE(a->isEnabled()) << name;
    a->trigger();
  }
  template <class W>
  W* panel(const char* name) const {
    // Looks the widget up by its object name and type. A wrong name is reported here, where it can
    // still be shown.
    W* w = dialog->properties()->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // A click on the box itself, as the user does; the rest of a wide check box is no target.
  void toggle(QCheckBox* box) {
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  }
  void typeInto(QWidget* w, const QString& s) {
    // Select all, type, then Return: the old content is replaced, and Return makes the panel take
    // the value.
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, s);
    QTest::keyClick(w, Qt::Key_Return);
  }
  QListWidgetItem* fieldItem(const QString& name) const {
    // Matches the whole name, so a field whose name merely contains the text is not taken. The
    // result is null when there is none.
    const auto found = dialog->fieldList()->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
  }
  // Prints what is on disk rather than what the designer holds, so an edit shows up here only
  // after it was saved.
  PreparedReport printFile() {
    Report r;
    r.loadFromFile(path);
    r.setDataSource(kSource, &rows);
    r.prepare();
    return r.prepared();
  }
  // Returns copies in the order the prompts came, so a test can count one kind and ignore the
  // others.
  std::vector<RecordedPrompt> promptsOf(RecordedPrompt::Kind kind) const {
    std::vector<RecordedPrompt> out;
    for (const RecordedPrompt& p : prompts.prompts())
      if (p.kind == kind) out.push_back(p);
    return out;
  }

  QTemporaryDir dir;
  QString path;
  QByteArray original;
  TableDataSource rows;
  PromptRecorder prompts;
  // Declared last and so destroyed first, while the rows, the prompt recorder and the folder still
  // exist.
  std::unique_ptr<DesignerDialog> dialog;
};

// ---- the window on a small screen ------------------------------------------------------------

struct FitCase {
  // The sizes wanted, the minimum and the result leave the window frame out; the area is the part
  // of a screen that a window may cover, and need not start at 0, 0.
  const char* name;
  QSize wanted;
  QSize minimum;
  QRect area;
  QRect expected;  // the client area
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class WindowFit : public ::testing::TestWithParam<FitCase> {};

// A title bar of 23 and borders of 4, as a desktop draws them.
const QMargins kFrame(4, 27, 4, 4);

TEST_P(WindowFit, opens_within_the_available_area_frame_included) {
  const FitCase& c = GetParam();
  // The frame adds 4 + 4 = 8 to the width and 27 + 4 = 31 to the height, the two numbers used in
  // the condition below.
  const QRect client = fitWithinArea(c.wanted, c.minimum, c.area, kFrame);
  EXPECT_EQ(client, c.expected);
  if (c.minimum.width() + 8 <= c.area.width() && c.minimum.height() + 31 <= c.area.height()) {
    EXPECT_TRUE(c.area.contains(client.marginsAdded(kFrame))) << "frame and title bar on the screen";
  } else {
    // If even the minimum does not fit, the frame starts at the corner of the area and runs over
    // the right or bottom edge.
    EXPECT_EQ(client.marginsAdded(kFrame).topLeft(), c.area.topLeft()) << "the title bar shows";
  }
}

// On 1024 x 768 the largest client area is 1024 - 8 = 1016 by 768 - 31 = 737, starting at 4, 27.
// Centring counts the frame and rounds down: a height of 500 takes 531, which leaves 237, so the
// frame starts at 118 and the client area at 118 + 27 = 145. On the second screen the left edge is
// 1366 + 4 = 1370.
INSTANTIATE_TEST_SUITE_P(
    Screen, WindowFit,
    ::testing::Values(
        // 1024 x 768: the designer (1200 x 820) and the preview (1158 x 760) fill the area.
        FitCase{"designer_at_1024x768", {1200, 820}, {700, 500}, {0, 0, 1024, 768}, {4, 27, 1016, 737}},
        FitCase{"preview_at_1024x768", {1158, 760}, {900, 400}, {0, 0, 1024, 768}, {4, 27, 1016, 737}},
        FitCase{"task_bar_below", {1200, 820}, {700, 500}, {0, 0, 1024, 728}, {4, 27, 1016, 697}},
        FitCase{"task_bar_on_top", {1200, 820}, {700, 500}, {0, 40, 1024, 728}, {4, 67, 1016, 697}},
        FitCase{"second_screen_to_the_right", {1200, 820}, {700, 500}, {1366, 0, 1024, 768}, {1370, 27, 1016, 737}},
        FitCase{"only_wider_than_the_screen", {1200, 500}, {700, 400}, {0, 0, 1024, 768}, {4, 145, 1016, 500}},
        // Where there is room, the size wanted, centred.
        FitCase{"room_enough_at_1366x768", {1158, 700}, {900, 400}, {0, 0, 1366, 768}, {104, 45, 1158, 700}},
        FitCase{"small_window_centred", {467, 327}, {467, 327}, {0, 0, 1024, 768}, {278, 232, 467, 327}},
        // A minimum the screen cannot hold: the title bar and the first buttons still show.
        FitCase{"minimum_larger_than_the_screen", {1200, 820}, {1100, 800}, {0, 0, 1024, 768}, {4, 27, 1100, 800}}),
    [](const auto& c) { return std::string(c.param.name); });

// The designer at the size it takes on a 1024 x 768 screen: its whole layout fits, the properties
// panel and the tool bar's last button inside the window.
TEST_F(DesignerTest, at_1024x768_every_panel_is_inside_the_window) {
  open();
  const QRect area(0, 0, 1024, 768);
  // Takes the larger of what the layout needs and what was set, in each direction.
  const QSize minimum = dialog->minimumSizeHint().expandedTo(dialog->minimumSize());
  ASSERT_TRUE(minimum.width() + 8 <= area.width() && minimum.height() + 31 <= area.height())
      << minimum.width() << "x" << minimum.height();
  // setGeometry, like the rectangle computed here, leaves the frame out.
  dialog->setGeometry(fitWithinArea(QSize(1200, 820), minimum, area, kFrame));
  // Layout changes are queued as events. Delivering them now gives the panels their final places
  // before they are measured.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // A layout that needs more room would push the window past the size it was given, which shows
  // here.
  ASSERT_LE(dialog->width(), 1016);
  ASSERT_LE(dialog->height(), 737);
  // The widget may be nested several levels deep, so its corner is mapped to the dialog first.
  // Hidden or empty widgets fail as well, as they would lie inside without being of use.
  const auto inside = [&](QWidget* w) {
    const QRect r(w->mapTo(dialog.get(), QPoint(0, 0)), w->size());
    return w->isVisible() && !r.isEmpty() && dialog->rect().contains(r);
  };
  EXPECT_TRUE(inside(dialog->properties()));
  EXPECT_GE(dialog->properties()->width(), dialog->properties()->minimumSizeHint().width());
  EXPECT_TRUE(inside(dialog->fieldList()));
  EXPECT_TRUE(inside(dialog->view()));
  const QList<QToolButton*> buttons = dialog->findChildren<QToolButton*>();
  ASSERT_FALSE(buttons.isEmpty());
  for (QToolButton* b : buttons)
    if (b->isVisibleTo(dialog.get())) {
      EXPECT_TRUE(inside(b)) << b->text().toStdString();
    }
}

// Opened as the program opens it, on the screen it opens on: within that screen's available area.
TEST_F(DesignerTest, opens_within_the_screens_available_area) {
  open(true);
  // Uses the real screen of the test run, so the expected size is not fixed; the two limits below
  // hold on a larger screen.
  const QRect area = dialog->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(dialog->frameGeometry()))
      << area.width() << "x" << area.height() << " holds " << dialog->frameGeometry().width() << "x"
      << dialog->frameGeometry().height();
  EXPECT_LE(dialog->width(), 1200);
  EXPECT_LE(dialog->height(), 820);
}

// ---- fields from the data source ----------------------------------------------------------

TEST_F(DesignerTest, double_clicked_field_is_saved_and_prints_on_every_row) {
  open();
  QListWidgetItem* cpf = fieldItem(QStringLiteral("cpf"));
  ASSERT_NE(cpf, nullptr);
  // The item's rectangle is given in coordinates of the list's viewport, which is why the clicks
  // go there.
  const QPoint p = dialog->fieldList()->visualItemRect(cpf).center();
  QTest::mouseClick(dialog->fieldList()->viewport(), Qt::LeftButton, {}, p);
  QTest::mouseDClick(dialog->fieldList()->viewport(), Qt::LeftButton, {}, p);

  // With nothing chosen the field goes to the data band, beside what is on its first line.
  ASSERT_EQ(templ().bands[kData].objects.size(), 3u);
  const ReportObject& added = templ().bands[kData].objects.back();
  EXPECT_EQ(added.text, QStringLiteral("[cpf]"));
  // The name ends at 20 + 60 = 80, so the new field must not start before that.
  EXPECT_GE(added.x, 80);
  EXPECT_TRUE(dialog->isModified());
  // The asterisk marks unsaved changes and must be gone after saving.
  EXPECT_TRUE(dialog->windowTitle().startsWith(QStringLiteral("Relservidores.lrf*")));

  QTest::keyClick(dialog->view(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(dialog->isModified());
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Relservidores.lrf - Designer de Relatórios"));

  const PreparedReport printed = printFile();
  const QStringList cpfs = {QStringLiteral("111.111.111-11"), QStringLiteral("222.222.222-22"), QStringLiteral("333.333.333-33")};
  const QStringList names = {QStringLiteral("Ana Souza"), QStringLiteral("Bruno Lima"), QStringLiteral("Carla Dias")};
  for (int i = 0; i < 3; ++i) {
    const auto cpfItems = textItems(printed, cpfs[i]);
    const auto nameItems = textItems(printed, names[i]);
    ASSERT_EQ(cpfItems.size(), 1u) << cpfs[i].toStdString();
    ASSERT_EQ(nameItems.size(), 1u);
    // The same top edge shows that the number was printed beside its own name and not on another
    // row.
    EXPECT_DOUBLE_EQ(cpfItems[0]->rect.top(), nameItems[0]->rect.top()) << "on the row's own line";
  }
  // Saving to the file the designer was opened with asks for no confirmation.
  EXPECT_TRUE(prompts.prompts().empty());
}

TEST_F(DesignerTest, dropped_field_lands_on_the_grid_where_it_was_dropped) {
  open();
  QListWidgetItem* cpf = fieldItem(QStringLiteral("cpf"));
  ASSERT_NE(cpf, nullptr);
  const QModelIndex index = dialog->fieldList()->model()->index(dialog->fieldList()->row(cpf), 0);
  // Built by the list's own model, so it is the data that a real drag from the list would carry.
  std::unique_ptr<QMimeData> mime(dialog->fieldList()->model()->mimeData({index}));
  ASSERT_NE(mime, nullptr);

  // The events are made by hand and sent in the order of a real drag, enter, move and drop,
  // because a real drag would run an event loop of its own. The result tells whether the drop was
  // accepted.
  auto dropAt = [&](QPointF mm) {
    const QPoint p = at(mm);
    QDragEnterEvent enter(p, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport(), &enter);
    QDragMoveEvent move(p, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport(), &move);
    QDropEvent drop(QPointF(p), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport(), &drop);
    return drop.isAccepted();
  };
  const QRectF data = dialog->scene()->bandRect(kData);
  // Below every band: nothing happens.
  EXPECT_FALSE(dropAt(QPointF(data.left() + 50, dialog->scene()->bandRect(kFooter).bottom() + 20)));
  EXPECT_EQ(templ(), sample());

  // The place is rounded to whole millimetres: 100.3 becomes 100 and 0.8 becomes 1.
  EXPECT_TRUE(dropAt(QPointF(data.left() + 100.3, data.top() + 0.8)));
  ASSERT_EQ(templ().bands[kData].objects.size(), 3u);
  const ReportObject& added = templ().bands[kData].objects.back();
  EXPECT_EQ(added.text, QStringLiteral("[cpf]"));
  EXPECT_DOUBLE_EQ(added.x, 100);
  EXPECT_DOUBLE_EQ(added.y, 1);

  trigger("salvar");
  const PreparedReport printed = printFile();
  const auto items = textItems(printed, QStringLiteral("222.222.222-22"));
  ASSERT_EQ(items.size(), 1u);
  // On paper the left margin of 15 mm is added to the object's position in its band.
  EXPECT_NEAR(items[0]->rect.left(), 15 + 100, 1e-6);
}

// ---- moving and resizing ------------------------------------------------------------------

struct KeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers mods;
  // The change of position and size in millimetres. In each row one of the four differs from zero,
  // so the test also shows that the other three stay as they were.
  double dx, dy, dw, dh;  // per key press
};

class DesignerKeys : public DesignerTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DesignerKeys, arrow_keys_change_the_chosen_object_and_one_undo_restores_it) {
  const KeyCase& c = GetParam();
  open();
  click(centre(kNome));
  ASSERT_EQ(dialog->document().selection().objects, std::vector<ObjectRef>{kNome});
  ASSERT_EQ(templ(), sample()) << "a click alone changes nothing";
  // A copy, since the object in the document changes with the keys below.
  const ReportObject before = object(kNome);

  for (int i = 0; i < 3; ++i) key(c.key, c.mods);
  // Three presses add up: an x of 20 with steps of 0.1 ends at 20.3, and a height of 5 with steps
  // of -1 ends at 2.
  const ReportObject& after = object(kNome);
  EXPECT_DOUBLE_EQ(after.x, before.x + 3 * c.dx);
  EXPECT_DOUBLE_EQ(after.y, before.y + 3 * c.dy);
  EXPECT_DOUBLE_EQ(after.width, before.width + 3 * c.dw);
  EXPECT_DOUBLE_EQ(after.height, before.height + 3 * c.dh);
  // The panel has to follow changes made on the page, not just those typed into it.
  EXPECT_EQ(panel<QDoubleSpinBox>("x")->value(), after.x);
  EXPECT_EQ(panel<QDoubleSpinBox>("largura")->value(), after.width);

  // Presses in a row are one step.
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(templ(), sample());
  // Undoing back to the saved state counts as unmodified, although keys were pressed in between.
  EXPECT_FALSE(dialog->isModified());
}

// A plain arrow steps by 0.1 mm and Shift makes it 1 mm. Ctrl changes the size instead of the
// place, and combines with Shift.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesignerKeys,
    ::testing::Values(KeyCase{"right_tenth", Qt::Key_Right, {}, 0.1, 0, 0, 0},
                      KeyCase{"left_millimetre", Qt::Key_Left, Qt::ShiftModifier, -1, 0, 0, 0},
                      KeyCase{"down_millimetre", Qt::Key_Down, Qt::ShiftModifier, 0, 1, 0, 0},
                      KeyCase{"up_tenth", Qt::Key_Up, {}, 0, -0.1, 0, 0},
                      KeyCase{"ctrl_right_widens", Qt::Key_Right, Qt::ControlModifier, 0, 0, 0.1, 0},
                      KeyCase{"ctrl_shift_up_lowers_height", Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, 0, 0, 0, -1}),
    [](const ::testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

TEST_F(DesignerTest, mouse_moves_chosen_objects_by_whole_millimetres) {
  open();
  // A frame dragged over empty room of the data band chooses what it touches.
  const QRectF data = dialog->scene()->bandRect(kData);
  // Starts at x 85, right of the name, and ends at x 10, within the code. The code is covered in
  // part, which is enough to choose it.
  drag(QPointF(data.left() + 85, data.top() + 3), QPointF(data.left() + 10, data.top() + 4.5));
  ASSERT_EQ(dialog->document().selection().objects, (std::vector<ObjectRef>{kCodigo, kNome}));
  ASSERT_EQ(templ(), sample());

  // The drag takes hold of one object and moves both. Its 10.2 and 0.3 mm are rounded to 10 and 0.
  drag(centre(kNome), centre(kNome) + QPointF(10.2, 0.3));
  EXPECT_DOUBLE_EQ(object(kCodigo).x, 10);
  EXPECT_DOUBLE_EQ(object(kNome).x, 30);
  EXPECT_DOUBLE_EQ(object(kNome).y, 0);
  // Choosing objects adds no undo step, and the moves of one drag count as a single step.
  EXPECT_EQ(dialog->document().undoStack().count(), 1);
}

TEST_F(DesignerTest, object_dragged_into_another_band_moves_there_and_keeps_its_place) {
  open();
  const QRectF before = dialog->scene()->objectRect(kNome);
  click(centre(kNome));
  drag(centre(kNome), centre(kNome) + QPointF(0, -7));  // into the page header
  ASSERT_EQ(templ().bands[kData].objects.size(), 1u);
  ASSERT_EQ(templ().bands[kHeader].objects.size(), 2u);
  // The object is appended behind the title that was already in the header, so it becomes object 1
  // there and the old reference no longer holds.
  const ObjectRef moved{kHeader, 1};
  EXPECT_EQ(object(moved).text, QStringLiteral("[nome]"));
  EXPECT_EQ(dialog->document().selection().objects, std::vector<ObjectRef>{moved});
  EXPECT_NEAR(dialog->scene()->objectRect(moved).top(), before.top() - 7, 1e-6);
  // The name lay at the top of the data band, 10 mm below the top of the header. Seven millimetres
  // up makes its y in the header 10 - 7 = 3.
  EXPECT_DOUBLE_EQ(object(moved).y, 3);
}

TEST_F(DesignerTest, resize_handle_sets_the_corner_on_the_grid) {
  open();
  click(centre(kNome));
  const QRectF r = dialog->scene()->objectRect(kNome);
  // The corner is rounded to the grid: the width 60 + 5.1 becomes 65 and the height 5 - 1.2 = 3.8
  // becomes 4. The opposite corner does not move.
  drag(r.bottomRight(), r.bottomRight() + QPointF(5.1, -1.2));
  EXPECT_DOUBLE_EQ(object(kNome).width, 65);
  EXPECT_DOUBLE_EQ(object(kNome).height, 4);
  EXPECT_DOUBLE_EQ(object(kNome).x, 20);
  // The left edge cannot pass the right one.
  drag(dialog->scene()->objectRect(kNome).topLeft(), dialog->scene()->objectRect(kNome).topLeft() + QPointF(90, 0));
  EXPECT_GE(object(kNome).width, 1);
  // The right edge stays at 20 + 65 = 85, however far the left one is pulled; the object keeps at
  // least 1 mm of width.
  EXPECT_DOUBLE_EQ(object(kNome).x + object(kNome).width, 85);
}

// ---- bands --------------------------------------------------------------------------------

TEST_F(DesignerTest, band_height_drag_moves_the_bands_below_on_screen_and_on_paper) {
  // The temporary report lives until the end of this statement, which is long enough to read the
  // number through the pointer.
  const double rowTopBefore = textItems(printFile(), QStringLiteral("Ana Souza")).at(0)->rect.top();
  open();
  // The rectangles are copied before the drag, because the scene moves the bands and objects
  // afterwards.
  const QRectF data = dialog->scene()->bandRect(kData), footer = dialog->scene()->bandRect(kFooter);
  const QRectF nome = dialog->scene()->objectRect(kNome);
  const QRectF header = dialog->scene()->bandRect(kHeader);

  // Takes hold of the header's lower edge. At x 150 no header object is in the way, since the
  // title ends at 60. The height 10 + 5.2 is rounded to 15.
  drag(QPointF(header.left() + 150, header.bottom()), QPointF(header.left() + 150, header.bottom() + 5.2));
  EXPECT_DOUBLE_EQ(templ().bands[kHeader].height, 15);
  EXPECT_EQ(dialog->document().selection().band, kHeader);
  EXPECT_EQ(dialog->properties()->heading(), QStringLiteral("Banda: Cabeçalho de página"));
  EXPECT_DOUBLE_EQ(panel<QDoubleSpinBox>("banda_altura")->value(), 15);
  EXPECT_NEAR(dialog->scene()->bandRect(kData).top(), data.top() + 5, 1e-9);
  EXPECT_NEAR(dialog->scene()->bandRect(kFooter).top(), footer.top() + 5, 1e-9);
  // The object's place inside its band is unchanged; it moves on the page because its band does.
  EXPECT_NEAR(dialog->scene()->objectRect(kNome).top(), nome.top() + 5, 1e-9);

  trigger("salvar");
  EXPECT_NEAR(textItems(printFile(), QStringLiteral("Ana Souza")).at(0)->rect.top(), rowTopBefore + 5, 1e-6);
}

TEST_F(DesignerTest, band_panel_sets_flags_and_bands_come_and_go) {
  open();
  // The label belongs to the band alone, so a click there cannot pick one of the objects inside
  // it.
  click(dialog->scene()->bandLabelRect(kData).center());
  ASSERT_EQ(dialog->properties()->heading(), QStringLiteral("Banda: Dados"));
  QCheckBox* grow = panel<QCheckBox>("banda_pode_crescer");
  QCheckBox* newPage = panel<QCheckBox>("banda_nova_pagina");
  QCheckBox* together = panel<QCheckBox>("banda_manter_junto");
  toggle(grow);
  toggle(newPage);
  toggle(together);
  EXPECT_TRUE(templ().bands[kData].canGrow);
  EXPECT_TRUE(templ().bands[kData].startNewPage);
  EXPECT_TRUE(templ().bands[kData].keepTogether);
  EXPECT_TRUE(panel<QCheckBox>("banda_repetir")->isHidden());  // only group headers repeat

  // One data band only; a group header comes before it, with a field of the data.
  EXPECT_FALSE(dialog->action(QStringLiteral("banda_MasterData"))->isEnabled());
  trigger("banda_GroupHeader");
  ASSERT_EQ(templ().bands.size(), 4u);
  // The new band takes index 1 and pushes the data band to 2, so kData names the group header from
  // here until it is removed.
  EXPECT_EQ(templ().bands[1].kind, BandKind::GroupHeader);
  EXPECT_FALSE(templ().bands[1].groupField.isEmpty());
  // The inserted band is chosen at once, so the panel and remover_banda below both work on it.
  EXPECT_EQ(dialog->document().selection().band, 1);
  QCheckBox* repeat = panel<QCheckBox>("banda_repetir");
  ASSERT_FALSE(repeat->isHidden());
  toggle(repeat);
  EXPECT_TRUE(templ().bands[1].repeat);
  trigger("remover_banda");
  ASSERT_EQ(templ().bands.size(), 3u);
  // Compared as a whole, so a trace left by the group header or a change to another band would
  // also fail.
  Template expected = sample();
  expected.bands[kData].canGrow = expected.bands[kData].startNewPage = expected.bands[kData].keepTogether = true;
  EXPECT_EQ(templ(), expected);
}

// ---- undo ---------------------------------------------------------------------------------

TEST_F(DesignerTest, tool_bar_stays_put_while_the_undo_step_changes) {
  open();
  auto* bar = dialog->findChild<QToolBar*>(QStringLiteral("barra"));
  ASSERT_NE(bar, nullptr);
  // Collects the rectangle of each action in the bar, so a shift of a single button shows up in
  // the comparison.
  auto places = [bar] {
    std::vector<QRect> out;
    for (QAction* a : bar->actions()) out.push_back(bar->actionGeometry(a));
    return out;
  };
  const std::vector<QRect> before = places();
  auto* undo = bar->findChild<QToolButton*>(QStringLiteral("botao_desfazer"));
  ASSERT_NE(undo, nullptr);
  EXPECT_FALSE(undo->isEnabled());
  click(centre(kCodigo));
  key(Qt::Key_Delete);
  // The menu text grows with the name of the step. The button therefore keeps a fixed text and
  // puts the name in its tool tip; a changing text would change its width and push its neighbours
  // along.
  ASSERT_NE(dialog->action(QStringLiteral("desfazer"))->text(), QStringLiteral("Desfazer")) << "the menu names the step";
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_EQ(undo->text(), QStringLiteral("Desfazer"));
  EXPECT_TRUE(undo->toolTip().contains(QStringLiteral("excluir"))) << undo->toolTip().toStdString();
  EXPECT_EQ(places(), before);
  QTest::mouseClick(undo, Qt::LeftButton);
  EXPECT_EQ(templ(), sample());
}


TEST_F(DesignerTest, undo_brings_back_each_previous_template_exactly_and_redo_replays) {
  open();
  // Full copies, one before the first edit and one after each undo step: a move, a deletion, a new
  // band, a new height and a new text make six states for five steps.
  std::vector<Template> states{templ()};
  click(centre(kNome));
  key(Qt::Key_Right, Qt::ShiftModifier);
  // This press follows the first without another kind of edit between them, so both join into one
  // step although key and distance differ. That is why no state is saved in between.
  key(Qt::Key_Down);
  states.push_back(templ());
  key(Qt::Key_Delete);
  ASSERT_EQ(templ().bands[kData].objects.size(), 1u);
  states.push_back(templ());
  trigger("banda_ReportSummary");
  states.push_back(templ());
  typeInto(panel<QDoubleSpinBox>("banda_altura"), QStringLiteral("20"));
  // The summary goes before the page footer, which moves from index 2 to 3.
  ASSERT_EQ(templ().bands[2].kind, BandKind::ReportSummary);
  ASSERT_DOUBLE_EQ(templ().bands[2].height, 20);
  states.push_back(templ());
  // After typing, the keyboard focus is in the panel; it has to go back to the page for the clicks
  // and keys that follow.
  dialog->view()->setFocus();
  click(centre(kCodigo));
  typeInto(panel<QLineEdit>("texto"), QStringLiteral("Codigo: [codigo]"));
  ASSERT_EQ(object(kCodigo).text, QStringLiteral("Codigo: [codigo]"));
  states.push_back(templ());
  for (const Template& s : states) ASSERT_EQ(s.bands.empty(), false);

  dialog->view()->setFocus();
  // Walks back from the last state, comparing after each step. An edit that left two steps, or
  // none, would put all later comparisons out of line.
  for (size_t i = states.size() - 1; i > 0; --i) {
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(templ(), states[i - 1]) << "after undoing step " << i;
  }
  // The title and the flag go back to unmodified once the last edit is undone, since the template
  // then equals the saved file.
  EXPECT_FALSE(dialog->isModified());
  EXPECT_FALSE(dialog->windowTitle().contains(QLatin1Char('*')));
  for (size_t i = 1; i < states.size(); ++i) {
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(templ(), states[i]) << "after redoing step " << i;
  }
}

// ---- editing operations -------------------------------------------------------------------

TEST_F(DesignerTest, align_copy_paste_and_bring_to_front) {
  open();
  // Two objects in two bands line up on the outermost edge.
  click(dialog->scene()->objectRect(kTitulo).center());
  // Ctrl adds to the selection; without it the click would replace the title with the code.
  click(centre(kCodigo), Qt::ControlModifier);
  ASSERT_EQ(dialog->document().selection().objects.size(), 2u);
  trigger("alinhar_esquerda");
  // The title was at x 20 and the code at 0, so the title alone moves.
  EXPECT_DOUBLE_EQ(object(kTitulo).x, 0);
  EXPECT_DOUBLE_EQ(object(kCodigo).x, 0);
  // One undo puts the title back, which the later steps rely on.
  key(Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(templ(), sample());

  // Each paste lands 2 mm further, so that no copy hides another.
  click(centre(kCodigo));
  key(Qt::Key_C, Qt::ControlModifier);
  key(Qt::Key_V, Qt::ControlModifier);
  key(Qt::Key_V, Qt::ControlModifier);
  // The two sample objects come first and the copies are appended, as objects 2 and 3.
  ASSERT_EQ(templ().bands[kData].objects.size(), 4u);
  const ReportObject& first = templ().bands[kData].objects[2];
  const ReportObject& second = templ().bands[kData].objects[3];
  EXPECT_EQ(first.text, QStringLiteral("[codigo]"));
  // The first copy lies 2 mm right of and below the original at 0, 0, the second 4 mm.
  EXPECT_DOUBLE_EQ(first.x, 2);
  EXPECT_DOUBLE_EQ(first.y, 2);
  EXPECT_DOUBLE_EQ(second.x, 4);
  EXPECT_DOUBLE_EQ(second.y, 4);
  const ObjectRef pasted{kData, 3};
  // A paste replaces the selection with the new copy, so the arrow keys below move the second one
  // alone.
  EXPECT_EQ(dialog->document().selection().objects, std::vector<ObjectRef>{pasted});

  // Laid over the name's left end, the later copy is on top; brought to the front, the name is.
  for (int i = 0; i < 16; ++i) key(Qt::Key_Right, Qt::ShiftModifier);
  for (int i = 0; i < 4; ++i) key(Qt::Key_Up, Qt::ShiftModifier);
  // Sixteen steps right from 4 make 20 and four up from 4 make 0, the corner of the name.
  ASSERT_DOUBLE_EQ(object(pasted).x, 20);
  ASSERT_DOUBLE_EQ(object(pasted).y, 0);
  const QRectF nome = dialog->scene()->objectRect(kNome);
  // Covered by both: the copy spans x 20 to 35 and the name 20 to 80. The name's centre at x 50
  // lies clear of the copy and still picks the name.
  const QPointF overlap(nome.left() + 3, nome.top() + 2);
  click(centre(kNome));
  click(overlap);
  EXPECT_EQ(dialog->document().selection().objects, std::vector<ObjectRef>{pasted});
  click(centre(kNome));
  trigger("trazer_frente");
  // The order in the band is the stacking order, so the front object is the last one. References
  // to the objects behind the moved one change with it.
  EXPECT_EQ(templ().bands[kData].objects.back().text, QStringLiteral("[nome]"));
  click(overlap);
  ASSERT_EQ(dialog->document().selection().objects.size(), 1u);
  EXPECT_EQ(object(dialog->document().selection().objects[0]).text, QStringLiteral("[nome]"));
}

TEST_F(DesignerTest, inserted_objects_go_where_the_user_clicks) {
  open();
  QListWidgetItem* cpf = fieldItem(QStringLiteral("cpf"));
  ASSERT_NE(cpf, nullptr);
  // The picture case further down takes its field from the current item of this list.
  dialog->fieldList()->setCurrentItem(cpf);
  const QRectF footer = dialog->scene()->bandRect(kFooter);
  struct Case {
    const char* action;
    ReportObject::Kind kind;
  };
  for (const Case& c : {Case{"inserir_texto", ReportObject::Kind::Text}, Case{"inserir_figura", ReportObject::Kind::Picture},
                        Case{"inserir_linha", ReportObject::Kind::Line}, Case{"inserir_retangulo", ReportObject::Kind::Rect}}) {
    const size_t count = templ().bands[kFooter].objects.size();
    trigger(c.action);
    // The action adds nothing by itself; it makes the page wait for the click that sets the place.
    ASSERT_TRUE(dialog->scene()->isInserting());
    click(QPointF(footer.left() + 40.2, footer.top() + 2.9));
    ASSERT_EQ(templ().bands[kFooter].objects.size(), count + 1) << c.action;
    const ReportObject& o = templ().bands[kFooter].objects.back();
    EXPECT_EQ(o.kind, c.kind) << c.action;
    // The click at 40.2, 2.9 is rounded to the grid, giving 40 and 3.
    EXPECT_DOUBLE_EQ(o.x, 40);
    EXPECT_DOUBLE_EQ(o.y, 3);
    if (c.kind == ReportObject::Kind::Picture) {
      EXPECT_EQ(o.field, QStringLiteral("cpf"));
    }
    // One undo removes the object, so each kind starts from the same untouched sample.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(templ(), sample());
  }
  // Esc gives up.
  trigger("inserir_texto");
  key(Qt::Key_Escape);
  EXPECT_FALSE(dialog->scene()->isInserting());
  // With the insertion given up, this is an ordinary click on free room and must add nothing.
  click(QPointF(footer.left() + 40, footer.top() + 3));
  EXPECT_EQ(templ(), sample());
  // Esc also closes the designer, as the closing tests show, so here it must end the insertion and
  // go no further.
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(DesignerTest, property_panel_edits_the_chosen_text) {
  // The field has to be known before the designer is built, because open() hands it the data
  // source as it stands.
  rows.setFields({QStringLiteral("codigo"), QStringLiteral("nome"), QStringLiteral("cpf"), QStringLiteral("data")});
  open();
  QTest::mouseDClick(viewport(), Qt::LeftButton, {}, at(centre(kNome)));
  QLineEdit* textBox = panel<QLineEdit>("texto");
  ASSERT_TRUE(textBox->hasFocus()) << "a double click goes to the text";
  EXPECT_EQ(textBox->text(), QStringLiteral("[nome]"));
  // Typed without selecting first: the double click must have marked the old text, or the result
  // would hold both expressions.
  QTest::keyClicks(textBox, QStringLiteral("[data]"));
  QTest::keyClick(textBox, Qt::Key_Return);
  EXPECT_EQ(object(kNome).text, QStringLiteral("[data]"));

  QLineEdit* format = panel<QLineEdit>("formato");
  ASSERT_TRUE(format->isEnabled());
  typeInto(format, QStringLiteral("dd/MM/yyyy"));
  // The format box edits the part behind the bar inside the text, so there is no separate value
  // that could disagree with it.
  EXPECT_EQ(object(kNome).text, QStringLiteral("[data|dd/MM/yyyy]"));
  typeInto(format, QStringLiteral("[x]"));  // brackets would end the expression
  // The brackets are dropped and the rest is kept, so [x] is stored as x.
  EXPECT_EQ(object(kNome).text, QStringLiteral("[data|x]"));

  toggle(panel<QCheckBox>("negrito"));
  toggle(panel<QCheckBox>("quebra_linha"));
  toggle(panel<QCheckBox>("moldura_base"));
  typeInto(panel<QDoubleSpinBox>("tamanho"), QStringLiteral("12"));
  QComboBox* align = panel<QComboBox>("alinhamento");
  align->setFocus();
  QTest::keyClick(align, Qt::Key_Down);
  QTest::keyClick(align, Qt::Key_Down);
  // Taken after the last edit of this test. Reading all the properties together shows that no
  // later change undid an earlier one.
  const ReportObject& o = object(kNome);
  EXPECT_TRUE(o.font.bold);
  EXPECT_TRUE(o.wordWrap);
  EXPECT_TRUE(o.frame.bottom);
  EXPECT_FALSE(o.frame.top);
  EXPECT_DOUBLE_EQ(o.font.size, 12);
  EXPECT_EQ(o.align, HAlign::Right);
  // Font, frame and alignment are kept apart from the text, which must come through unchanged.
  EXPECT_EQ(o.text, QStringLiteral("[data|x]"));
}

TEST_F(DesignerTest, page_panel_sets_orientation_and_refuses_margins_that_leave_no_room) {
  open();
  click(QPointF(100, dialog->scene()->pageRect().bottom() - 5));  // the page below the bands
  ASSERT_EQ(dialog->properties()->heading(), QStringLiteral("Página"));
  QComboBox* orientation = panel<QComboBox>("orientacao");
  orientation->setFocus();
  QTest::keyClick(orientation, Qt::Key_Down);
  EXPECT_TRUE(templ().page.landscape);
  // The panel shows the width of the turned page, 297 mm, and the page on the screen follows it.
  EXPECT_DOUBLE_EQ(panel<QDoubleSpinBox>("pagina_largura")->value(), 297);
  EXPECT_NEAR(dialog->scene()->pageRect().width(), 297, 1e-9);

  // With the right margin of 15 this makes 305 mm on a page 297 wide, so no room would be left.
  typeInto(panel<QDoubleSpinBox>("margem_esquerda"), QStringLiteral("290"));
  ASSERT_EQ(promptsOf(RecordedPrompt::Kind::Error).size(), 1u);
  EXPECT_EQ(promptsOf(RecordedPrompt::Kind::Error)[0].text, QStringLiteral("As margens não deixam espaço na página."));
  EXPECT_DOUBLE_EQ(templ().page.margins.left, 15);
  // The box goes back to the value in force; otherwise it would show a margin the template does
  // not have.
  EXPECT_DOUBLE_EQ(panel<QDoubleSpinBox>("margem_esquerda")->value(), 15);

  // The decimal comma is read as a user in Brazil types it.
  typeInto(panel<QDoubleSpinBox>("margem_esquerda"), QStringLiteral("20,5"));
  EXPECT_DOUBLE_EQ(templ().page.margins.left, 20.5);
}

// ---- saving and closing -------------------------------------------------------------------

TEST_F(DesignerTest, saved_layout_reopens_the_same) {
  open();
  click(centre(kNome));
  // Together with the line and the flag below, this gives a changed object, a new one and a
  // changed band to carry through the file.
  drag(centre(kNome), centre(kNome) + QPointF(12, 0));
  trigger("inserir_linha");
  click(QPointF(dialog->scene()->bandRect(kHeader).left(), dialog->scene()->bandRect(kHeader).top() + 9));
  click(dialog->scene()->bandLabelRect(kFooter).center());
  toggle(panel<QCheckBox>("banda_pode_crescer"));
  // A copy, because the designer that owns the live template is destroyed when the file is opened
  // again.
  const Template edited = templ();
  ASSERT_NE(edited, sample());
  // The places as drawn are kept too, so the test covers the scene built from the file as well as
  // the template.
  std::vector<QRectF> shapes;
  for (int b = 0; b < 3; ++b)
    for (int i = 0; i < static_cast<int>(edited.bands[static_cast<size_t>(b)].objects.size()); ++i)
      shapes.push_back(dialog->scene()->objectRect({b, i}));

  key(Qt::Key_S, Qt::ControlModifier);
  dialog->close();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(prompts.prompts().empty()) << "nothing to ask once saved";

  open();
  EXPECT_EQ(templ(), edited);
  size_t n = 0;
  // Visits the bands and objects in the same order as the loop that filled shapes, which is what n
  // relies on.
  for (int b = 0; b < 3; ++b)
    for (int i = 0; i < static_cast<int>(edited.bands[static_cast<size_t>(b)].objects.size()); ++i)
      EXPECT_EQ(dialog->scene()->objectRect({b, i}), shapes[n++]);
  EXPECT_FALSE(dialog->isModified());
}

// One way to close the designer with unsaved work, and the answer given to the question that
// follows.
struct CloseCase {
  const char* name;
  ui::Answer answer;
  bool byEscape;
};

class DesignerClose : public DesignerTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(DesignerClose, closing_with_unsaved_changes_asks_first) {
  const CloseCase& c = GetParam();
  open();
  click(centre(kCodigo));
  key(Qt::Key_Delete);
  ASSERT_TRUE(dialog->isModified());
  // The answer has to be ready before the designer is told to close, because the question comes up
  // during that call.
  switch (c.answer) {
    case ui::Answer::Yes: prompts.answerYes(); break;
    case ui::Answer::No: prompts.answerNo(); break;
    case ui::Answer::Cancel: prompts.answerCancel(); break;
  }
  if (c.byEscape) {
    // Sent to the dialog and not to the page, where Esc can also mean giving up an insertion.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
  } else {
    trigger("fechar");
  }

  const auto asked = promptsOf(RecordedPrompt::Kind::Question);
  // Exactly one question, so neither way of closing asks twice.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, QStringLiteral("O modelo foi alterado. Deseja salvar as alterações?"));
  EXPECT_EQ(asked[0].buttons, (QStringList{QStringLiteral("Sim"), QStringLiteral("Não"), QStringLiteral("Cancelar")}));
  switch (c.answer) {
    case ui::Answer::Yes:
      EXPECT_FALSE(dialog->isVisible());
      // Read back from disk: one of the two data objects was deleted, and the file must hold the
      // remaining one.
      EXPECT_EQ(loadTemplateFile(path).bands[kData].objects.size(), 1u);
      EXPECT_TRUE(dialog->savedOriginal());
      break;
    case ui::Answer::No:
      EXPECT_FALSE(dialog->isVisible());
      // Compares bytes, so a file written again with an equal template would be noticed if its
      // text differed at all.
      EXPECT_EQ(readFile(path), original);
      EXPECT_FALSE(dialog->savedOriginal());
      break;
    case ui::Answer::Cancel:
      // The designer stays with the work as it was, unsaved.
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_TRUE(dialog->isModified());
      EXPECT_EQ(templ().bands[kData].objects.size(), 1u);
      EXPECT_EQ(readFile(path), original);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DesignerClose,
                         ::testing::Values(CloseCase{"no_leaves_the_file_untouched", ui::Answer::No, false},
                                           CloseCase{"no_by_escape", ui::Answer::No, true},
                                           CloseCase{"yes_saves_first", ui::Answer::Yes, false},
                                           CloseCase{"cancel_keeps_the_designer_open", ui::Answer::Cancel, false},
                                           CloseCase{"cancel_after_escape", ui::Answer::Cancel, true}),
                         [](const ::testing::TestParamInfo<CloseCase>& param) { return std::string(param.param.name); });

TEST_F(DesignerTest, failed_save_keeps_the_work_and_the_file_name) {
  open();
  click(centre(kCodigo));
  key(Qt::Key_Delete);
  const Template edited = templ();
  // The folder of this path does not exist, so the save has to fail.
  prompts.answerFile(dir.filePath(QStringLiteral("nao-existe/Outro.lrf")));
  trigger("salvar_como");
  const auto errors = promptsOf(RecordedPrompt::Kind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].text.startsWith(QStringLiteral("Não foi possível gravar o modelo de relatório"))) << errors[0].text.toStdString();
  EXPECT_TRUE(dialog->isModified());
  // The new name is taken over after a successful save and not before; otherwise the next plain
  // save would go to the place that failed.
  EXPECT_EQ(dialog->filePath(), path);
  EXPECT_EQ(templ(), edited);
  // The failed save must not leave a new folder behind.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nao-existe"))));

  // "Salvar como" to a good place: from then on "Salvar" writes there.
  const QString other = dir.filePath(QStringLiteral("Outro"));
  prompts.answerFile(other);
  trigger("salvar_como");
  // The name was given without an ending, and the designer adds .lrf.
  EXPECT_EQ(dialog->filePath(), other + QStringLiteral(".lrf"));
  EXPECT_EQ(loadTemplateFile(other + QStringLiteral(".lrf")), edited);
  EXPECT_EQ(readFile(path), original);
  // This tells about the file the designer was opened with, so saving the work under another name
  // does not count.
  EXPECT_FALSE(dialog->savedOriginal());
  EXPECT_TRUE(dialog->windowTitle().startsWith(QStringLiteral("Outro.lrf - ")));
}

TEST_F(DesignerTest, damaged_template_opens_with_a_clear_message_and_is_not_overwritten) {
  const QByteArray damaged = original.left(original.size() / 2);
  {
    // The braces end the life of f, which closes the file and puts the bytes on disk before the
    // designer reads it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(damaged);
  }
  open();
  // The message can come after the window is already open, from the event loop, so the test waits
  // for it.
  ASSERT_TRUE(test::waitFor([&] { return !promptsOf(RecordedPrompt::Kind::Error).empty(); }));
  const RecordedPrompt shown = promptsOf(RecordedPrompt::Kind::Error)[0];
  EXPECT_EQ(shown.title, QStringLiteral("Designer de Relatórios"));
  EXPECT_TRUE(shown.text.startsWith(QStringLiteral("Modelo de relatório inválido: ") + path)) << shown.text.toStdString();
  EXPECT_TRUE(shown.text.contains(QStringLiteral("O arquivo só será substituído se você salvar e confirmar.")));
  EXPECT_FALSE(dialog->statusText().isEmpty());
  EXPECT_FALSE(templ().bands.empty()) << "a new template to work on";

  // Saving over it asks; "Não" leaves it alone and keeps the work.
  trigger("banda_ReportTitle");
  // Queued for the question about replacing the damaged file; the one on closing needs an answer
  // of its own below.
  prompts.answerNo();
  trigger("salvar");
  EXPECT_EQ(readFile(path), damaged);
  // Refusing the replacement is not a save, so the work still counts as unsaved.
  EXPECT_TRUE(dialog->isModified());
  prompts.answerNo();  // the question on closing: do not save
  dialog->close();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(readFile(path), damaged);
}

TEST_F(DesignerTest, empty_template_file_starts_a_new_template_without_a_message) {
  {
    QFile f(path);
    // Opening with Truncate and writing nothing leaves a file of zero bytes.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  }
  open();
  QCoreApplication::processEvents();  // where a load problem would be shown
  EXPECT_TRUE(prompts.prompts().empty());
  const Band* data = templ().firstBand(BandKind::MasterData);
  ASSERT_NE(data, nullptr);
  // The new template already has a data band tied to the source, so a field inserted below prints
  // without further setup.
  EXPECT_EQ(data->dataSource, kSource);
  QListWidgetItem* nome = fieldItem(QStringLiteral("nome"));
  ASSERT_NE(nome, nullptr);
  dialog->fieldList()->setCurrentItem(nome);
  trigger("inserir_campo");
  trigger("salvar");
  // An empty file is replaced without a question, unlike a damaged one.
  EXPECT_TRUE(prompts.prompts().empty());
  EXPECT_EQ(textItems(printFile(), QStringLiteral("Bruno Lima")).size(), 1u);
}

TEST_F(DesignerTest, group_band_keeps_a_field_so_the_saved_template_loads) {
  open();
  trigger("banda_GroupHeader");
  QLineEdit* group = panel<QComboBox>("banda_campo_grupo")->lineEdit();
  // A new group band starts with the first field of the data.
  ASSERT_EQ(group->text(), QStringLiteral("codigo"));
  group->setFocus();
  QTest::keyClick(group, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(group, Qt::Key_Backspace);
  QTest::keyClick(group, Qt::Key_Return);
  EXPECT_EQ(promptsOf(RecordedPrompt::Kind::Error).size(), 1u) << "an empty group field is refused at once";
  // The refused entry leaves the former field in the template, so the save below writes a group
  // header that has its field.
  EXPECT_FALSE(templ().bands[1].groupField.isEmpty());
  trigger("salvar");
  // The three sample bands and the group header; loading would fail on a template the reader
  // refuses.
  EXPECT_EQ(loadTemplateFile(path).bands.size(), 4u);
}

// ---- preview and the entry point ----------------------------------------------------------

TEST_F(DesignerTest, preview_shows_the_unsaved_template_with_the_rows) {
  open();
  QListWidgetItem* cpf = fieldItem(QStringLiteral("cpf"));
  ASSERT_NE(cpf, nullptr);
  dialog->fieldList()->setCurrentItem(cpf);
  trigger("inserir_campo");
  bool found = false;
  QString title;
  test::ModalHelper modal;
  // Set up before the action runs, because the preview is modal and holds trigger() until it is
  // closed. The helper works on it in the meantime.
  modal.then<PreviewDialog>([&](PreviewDialog* p) {
    title = p->windowTitle();
    p->findEdit()->setText(QStringLiteral("333.333.333-33"));
    p->find();
    // The number is part of the third row and reaches the preview through the field just inserted,
    // so a hit proves that both the unsaved edit and the rows were used.
    found = p->lastHit().valid();
    // Closes the preview, which lets trigger() return.
    p->reject();
  });
  trigger("visualizar");
  ASSERT_TRUE(modal.waitDone());
  EXPECT_TRUE(found);
  EXPECT_EQ(title, QStringLiteral("Relatório de Servidores"));
  EXPECT_EQ(readFile(path), original) << "previewing saves nothing";
  EXPECT_TRUE(dialog->isModified());
}

TEST_F(DesignerTest, preview_reports_a_field_the_data_lacks) {
  open();
  click(centre(kNome));
  // The data has codigo, nome and cpf, so this expression names a field that cannot be found.
  typeInto(panel<QLineEdit>("texto"), QStringLiteral("[salario]"));
  trigger("visualizar");
  const auto errors = promptsOf(RecordedPrompt::Kind::Error);
  // The error comes instead of a preview, so no helper is needed here to close one.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].text.contains(QStringLiteral("[salario]"))) << errors[0].text.toStdString();
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(DesignerTest, run_designer_is_modal_and_tells_whether_the_file_was_saved) {
  // The pass without a change comes first, while the file still holds the sample. The second pass
  // saves over it, and the checks after the loop read that result.
  for (const bool change : {false, true}) {
    test::ModalHelper modal;
    modal.then<DesignerDialog>([&](DesignerDialog* d) {
      EXPECT_TRUE(d->isModal());
      EXPECT_EQ(d->windowTitle(), QStringLiteral("Relservidores.lrf - Designer de Relatórios"));
      if (change) {
        d->action(QStringLiteral("banda_ReportSummary"))->trigger();
        d->save();
      }
      // Nothing is unsaved in either pass, so closing asks no question and the modal call ends.
      d->reject();
    });
    // Returns once the designer is closed; the result is true in the pass that saved and false in
    // the one that did not.
    EXPECT_EQ(runDesigner(path, kSource, &rows), change);
    EXPECT_EQ(modal.ran(), 1);
  }
  // The summary was put before the page footer, so the footer is still last and the count rises
  // from three to four.
  EXPECT_EQ(loadTemplateFile(path).bands.back().kind, BandKind::PageFooter);
  EXPECT_EQ(loadTemplateFile(path).bands.size(), 4u);
}

}  // namespace
}  // namespace velorin::report
