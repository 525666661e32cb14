// Every kind of bound field through its real widget and a real row of `servidores`: what the
// control shows for a stored value, NULL and a value no entry has; what is stored after typing,
// picking and clearing; the first keystroke starts editing; a closed dataset takes no input; bad
// input never reaches the database. Then the lookup following its list, the photo decoded only
// when its bytes change, and the field table laid out.
#include "platform/db/dataset.h"
#include "platform/image/photo.h"
#include "platform/ui/binding.h"
#include "platform/ui/datebox.h"
#include "platform/ui/fieldform.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/moneybox.h"
#include "platform/ui/pictureframe.h"
#include "platform/ui/radiogroup.h"
#include "support/modal_helper.h"
#include "support/prompt_recorder.h"
#include "support/testdb.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

using namespace velorin;
using db::Dataset;
using db::Param;
using ui::Field;
using ui::FieldKind;

// The cases rely on this order: row 1 is "Casado(a)", the entry combo_picked clicks, and one Down
// from there must land on row 2, "Divôrciado(a)". The accents and spelling count too, since texts
// are compared exactly. It stands above kEstado because constants at namespace scope are
// initialised from top to bottom and kEstado is built from it.
const QStringList kEstados{QStringLiteral("Solteiro(a)"), QStringLiteral("Casado(a)"), QStringLiteral("Divôrciado(a)"),
                           QStringLiteral("Amasiado(a)")};
// Each pair is the caption on the button and the code stored in the column. Button 0 stands for S
// and button 1 for N, so clickRadio(w, 1) is expected to store "N".
const std::vector<ui::Choice> kEfetivo{{QStringLiteral("Efetivo"), QStringLiteral("S")},
                                       {QStringLiteral("Não Efetivo"), QStringLiteral("N")}};
// Three buttons let the arrow cases tell "next" from "round to the first": Down from index 2 must
// give index 0. No pair has the code 9, which the cases about a code without a button depend on.
const std::vector<ui::Choice> kTipo{{QStringLiteral("1 - Comissionado"), QStringLiteral("1")},
                                    {QStringLiteral("2 - Contratado"), QStringLiteral("2")},
                                    {QStringLiteral("3 - Cooperado"), QStringLiteral("3")}};

// What a control shows, as one text: a box's text as displayed, a drop-down's current text, the
// caption of the checked radio button, [x] or [ ] for a check box.
QString shown(QWidget* w) {
  // This branch serves the plain drop-down and the lookup alike; for a lookup the result is the
  // name on screen, not the key in the row.
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
  // displayText rather than text, because the two differ when a box masks its characters, and the
  // cases are about what the clerk sees.
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->displayText();
  // With no button checked the result is an empty text. That is what the cases for NULL and for a
  // code without a button expect.
  if (auto* radio = qobject_cast<ui::RadioGroup*>(w)) {
    for (QRadioButton* b : radio->buttons())
      if (b->isChecked()) return b->text();
    return {};
  }
  if (auto* check = qobject_cast<QCheckBox*>(w)) return check->isChecked() ? QStringLiteral("[x]") : QStringLiteral("[ ]");
  // No case expects "?", so a control of an unforeseen type makes the comparison fail instead of
  // passing as blank.
  return QStringLiteral("?");
}

// The clerk's actions on a control.
void selectAll(QWidget* w) { QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier); }
// Selecting everything first makes the typed text replace the old content, so typing "0" over 500
// gives 0 and not 5000. The selection alone changes no value.
void type(QWidget* w, const QString& text) {
  selectAll(w);
  QTest::keyClicks(w, text);
}
// A failed ASSERT leaves just this helper, not the calling test, which goes on and reports its own
// mismatches as well. The check comes before the key press because the clipboard belongs to the
// whole desktop session, not to the test.
void paste(QWidget* w, const QString& text) {
  QApplication::clipboard()->setText(text);
  ASSERT_EQ(QApplication::clipboard()->text(), text) << "precondition: the clipboard holds the text";
  selectAll(w);
  QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
}
void clickRadio(QWidget* w, int index) {
  // The control must be a RadioGroup and the index must exist; neither is checked here. The click
  // lands 4 pixels from the left at mid height, on the round mark, because a radio button reacts
  // to clicks on its mark and caption and not on empty space to their right.
  QRadioButton* b = qobject_cast<ui::RadioGroup*>(w)->buttons().at(index);
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
}
// Arrow keys on a radio group, from the focus on one of its buttons (clicked into first).
auto arrowsOnRadio(int from, std::vector<Qt::Key> keys) {
  // The result is a function so that a case table can hold it. setFocus puts the focus on the
  // button without clicking it. Each key then goes to whichever widget has the focus at that
  // moment, since an arrow moves the focus along: from index 0 with nothing checked, Down and Down
  // reach index 1 and then index 2.
  return [from, keys](QWidget* w) {
    QRadioButton* b = qobject_cast<ui::RadioGroup*>(w)->buttons().at(from);
    b->setFocus(Qt::TabFocusReason);
    for (Qt::Key k : keys) QTest::keyClick(QApplication::focusWidget(), k);
  };
}
void clickCheck(QWidget* w) {
  // As with the radio buttons, the click aims at the box at the left edge, because the middle of a
  // wide check box can be empty space that takes no click.
  auto* b = qobject_cast<QCheckBox*>(w);
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
}
// Picks an entry of a drop-down with the mouse, in its popup list.
void pickInPopup(QWidget* w, int index) {
  // The index is the row in the drop-down's own model. A lookup has a blank entry at row 0, so
  // there 1 is "Vigia" and 2 is "Motorista", while a plain drop-down starts with its first entry
  // at 0. visualRect answers in viewport coordinates, which is why the click goes to the viewport
  // and not to the view.
  auto* combo = qobject_cast<QComboBox*>(w);
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  ASSERT_TRUE(test::waitFor([&] { return view->isVisible(); })) << "the popup shows";
  const QRect r = view->visualRect(combo->model()->index(index, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

// Fixture for a form over one row of servidores. ds holds the row being edited, source connects it
// to the form, and form makes the controls that place() puts in the window. sqlCargo is the
// separate list that lookups take their names from. Tests read results back from the table with
// stored(), so an edit that stays in the dataset is not mistaken for a saved one.
class Fields : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // A skip raised in the base SetUp returns from that function alone, so this one has to stop by
    // itself before it uses the session.
    if (IsSkipped()) return;
    // Both titles go in before sqlCargo is opened, so the list has them, and in this order. The
    // list is sorted by codigo, which puts Vigia at row 1 and Motorista at row 2, after the blank
    // entry.
    vigia = addCargo(QStringLiteral("Vigia"));
    motorista = addCargo(QStringLiteral("Motorista"));
    ds = std::make_unique<Dataset>(*session);
    sqlCargo = std::make_unique<Dataset>(*session);
    sqlCargo->setSql(QStringLiteral("select codigo,nome from cargo order by codigo"));
    sqlCargo->open();
    source = std::make_unique<ui::DataSource>(*ds);
    form = new ui::FieldForm(*source);
    layout = new QVBoxLayout(&window);
    window.resize(500, 400);
  }
  // The source refers to ds and so goes before it, and both datasets go before the base class
  // tears down the session they were built on. After a skipped SetUp the pointers are null and the
  // resets do nothing.
  void TearDown() override {
    source.reset();
    ds.reset();
    sqlCargo.reset();
    DbTest::TearDown();
  }

  // The insert goes straight to the table and not through sqlCargo. A list that is already open
  // therefore does not know the new title until it is refreshed or reopened, which several tests
  // use on purpose.
  int addCargo(const QString& nome) {
    return scalar(QStringLiteral("insert into cargo (nome) values (:n) returning codigo"), {{"n", Param::text(nome)}}).toInt();
  }
  // A servant whose `column` holds `literal` (SQL, or "null").
  int addServant(const QString& column, const QString& literal) {
    // nome needs its own statement: in the general one below it would be named twice, which the
    // server rejects.
    if (column == QLatin1String("nome"))
      return scalar(QStringLiteral("insert into servidores (nome) values (%1) returning codigo").arg(literal)).toInt();
    // The literal becomes part of the SQL, so a text brings its own quotes, as in "'Casado(a)'",
    // while null and numbers are bare. Both values go into one arg() call, which fills the places
    // in a single pass, so a percent sign inside the literal is not taken for another place. 'Ana
    // Souza' is the name Stores later expects to find unchanged.
    return scalar(QStringLiteral("insert into servidores (nome, %1) values ('Ana Souza', %2) returning codigo")
                      .arg(db::quoteIdentifier(column), literal))
        .toInt();
  }
  // Closing first lets the same dataset, with controls already bound to it, move to another
  // statement. The row count is checked so that a test does not go on to examine blank controls by
  // accident.
  void openServant(int codigo) {
    ds->close();
    ds->setSql(QStringLiteral("select * from servidores where codigo =:cd"));
    ds->setParam(QStringLiteral("cd"), Param::integer(codigo));
    ds->open();
    ASSERT_EQ(ds->rowCount(), 1);
  }
  // The dataset is open but has no row. It still reports Browsing, and the first input then starts
  // a new row instead of editing one.
  void openEmpty() {
    ds->close();
    ds->setSql(QStringLiteral("select * from servidores where codigo=-1"));
    ds->open();
    ASSERT_TRUE(ds->isEmpty());
  }
  // The field's control on the shown window, with the focus.
  QWidget* place(Field f) {
    // The list is filled in here because the Field constants are built before any fixture, and so
    // before sqlCargo, exists.
    if (f.kind == FieldKind::Lookup) f.list = sqlCargo.get();
    // The column name is copied before the field is moved into the grid; it is needed afterwards
    // to find the control.
    const QString column = f.column;
    layout->addWidget(form->grid({std::move(f)}));
    layout->addWidget(new QLineEdit(&window));  // somewhere for Tab to go
    window.show();
    window.activateWindow();
    // Simulated typing needs the focus, and a widget gets it reliably only in the active window,
    // so setFocus waits for this. EXPECT is used because ASSERT does not compile in a function
    // that returns a value.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* w = form->control(column);
    EXPECT_NE(w, nullptr);
    w->setFocus();
    return w;
  }
  // A text with the keys of the fixture's job titles in place of $vigia and $motorista.
  QString keys(QString text) const {
    // Keys are handed out by the server and differ between runs, so the case tables write
    // placeholders. With motorista at 12, "$motorista" becomes "12"; a text without a placeholder
    // comes back as it was.
    return text.replace(QStringLiteral("$vigia"), QString::number(vigia))
        .replace(QStringLiteral("$motorista"), QString::number(motorista));
  }
  // The stored column as the server writes it as text; "NULL" for NULL.
  QString stored(int codigo, const QString& column) {
    // The value comes from a statement of its own and not from ds, so an edit not yet posted does
    // not show. The cast to text makes the server's format visible, for example "1234.50" or
    // "2021-04-01 00:00:00". The column is quoted into the SQL because a name cannot be a bound
    // parameter.
    const QVariant v = scalar(QStringLiteral("select %1::text from servidores where codigo=:c").arg(db::quoteIdentifier(column)),
                              {{"c", Param::integer(codigo)}});
    // The word NULL keeps a null apart from an empty text, which would otherwise look the same in
    // the comparisons.
    return v.isNull() ? QStringLiteral("NULL") : v.toString();
  }

  int vigia = 0;
  int motorista = 0;
  std::unique_ptr<Dataset> ds;
  std::unique_ptr<Dataset> sqlCargo;
  std::unique_ptr<ui::DataSource> source;
  ui::FieldForm* form = nullptr;
  // Collects the prompts raised during a test; a_closed_dataset_takes_none checks that there were
  // none.
  test::PromptRecorder prompts;
  QWidget window;
  QVBoxLayout* layout = nullptr;
};

// ---- What each kind shows ------------------------------------------------------------------------

struct ShownCase {
  // Becomes the last part of the test's name, so it must be unique within the table and made of
  // letters, digits and underscores.
  const char* name;
  Field field;
  QString literal;  // stored in the column
  QString text;     // what the control shows
};
// GoogleTest finds this function by the argument's type and uses it in its reports; without it a
// failing case would be printed as raw bytes.
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class Shows : public Fields, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(Shows, the_stored_value) {
  const ShownCase& c = GetParam();
  // "$unlisted" stands for a title inserted now, after SetUp opened the list: the key exists in
  // cargo but the lookup has no name for it and must show blank. It is handled here and not in
  // keys(), because it has to create a row.
  const QString literal = c.literal == QLatin1String("$unlisted")
                              ? QString::number(addCargo(QStringLiteral("Fora da lista")))  // after the list was read
                              : keys(c.literal);
  // The row is opened before the control is made, so these cases check the value a control takes
  // up when it is built. The tests that reopen ds under an existing control cover the other order.
  openServant(addServant(c.field.column, literal));
  QWidget* w = place(c.field);
  EXPECT_EQ(shown(w), c.text);
  EXPECT_EQ(ds->state(), Dataset::State::Browsing) << "showing starts no edit";
}

// The name function at the end gives tests such as Kinds/Shows.the_stored_value/money_null. For a
// check box without values of its own only 1 counts as ticked; 0, 2 and NULL all show cleared.
// Money tells zero from nothing: 0 shows "0,00" and NULL shows blank. The mask is eight signs for
// a short and for a long stored value, so it does not give away the length.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Shows,
    ::testing::Values(
        ShownCase{"text", {.column = "nome"}, "'Ana Souza'", "Ana Souza"},
        ShownCase{"text_null", {.column = "cep"}, "null", ""},
        ShownCase{"date", {.column = "datanasc", .kind = FieldKind::Date}, "'1985-12-31'", "31/12/1985"},
        ShownCase{"date_null", {.column = "datanasc", .kind = FieldKind::Date}, "null", ""},
        ShownCase{"timestamp_as_its_day", {.column = "dataadmissao", .kind = FieldKind::Date}, "'2020-03-02 14:30'",
                  "02/03/2020"},
        ShownCase{"money", {.column = "salario", .kind = FieldKind::Money}, "1234.5", "1.234,50"},
        ShownCase{"money_zero", {.column = "salario", .kind = FieldKind::Money}, "0", "0,00"},
        ShownCase{"money_null", {.column = "salario", .kind = FieldKind::Money}, "null", ""},
        ShownCase{"combo_entry", {.column = "estadocivil", .kind = FieldKind::Combo, .entries = kEstados}, "'Casado(a)'",
                  "Casado(a)"},
        ShownCase{"combo_null", {.column = "estadocivil", .kind = FieldKind::Combo, .entries = kEstados}, "null", ""},
        ShownCase{"combo_text_no_entry_has", {.column = "estadocivil", .kind = FieldKind::Combo, .entries = kEstados},
                  "'Viúvo(a)'", "Viúvo(a)"},
        ShownCase{"radio_s", {.column = "efetivo_simnao", .kind = FieldKind::Radio, .choices = kEfetivo}, "'S'", "Efetivo"},
        ShownCase{"radio_n", {.column = "efetivo_simnao", .kind = FieldKind::Radio, .choices = kEfetivo}, "'N'",
                  "Não Efetivo"},
        ShownCase{"radio_null", {.column = "efetivo_simnao", .kind = FieldKind::Radio, .choices = kEfetivo}, "null", ""},
        ShownCase{"radio_code_no_button_has", {.column = "idtipo_servidor", .kind = FieldKind::Radio, .choices = kTipo},
                  "'9'", ""},
        ShownCase{"check_1", {.caption = "Inativar", .column = "inativo", .kind = FieldKind::Check}, "1", "[x]"},
        ShownCase{"check_0", {.caption = "Inativar", .column = "inativo", .kind = FieldKind::Check}, "0", "[ ]"},
        ShownCase{"check_null", {.caption = "Inativar", .column = "inativo", .kind = FieldKind::Check}, "null", "[ ]"},
        ShownCase{"check_other_value", {.caption = "Inativar", .column = "inativo", .kind = FieldKind::Check}, "2", "[ ]"},
        ShownCase{"lookup_name_of_the_key", {.column = "idcargo", .kind = FieldKind::Lookup}, "$motorista", "Motorista"},
        ShownCase{"lookup_null", {.column = "idcargo", .kind = FieldKind::Lookup}, "null", ""},
        ShownCase{"lookup_key_with_no_row_in_the_list", {.column = "idcargo", .kind = FieldKind::Lookup}, "$unlisted", ""},
        ShownCase{"masked_password_shows_a_fixed_mask", {.column = "senha", .kind = FieldKind::Masked}, "'ABC1'",
                  "########"},
        ShownCase{"masked_password_of_a_hash_shows_the_same_mask", {.column = "senha", .kind = FieldKind::Masked},
                  "'$2b$12$abcdefghijklmnopqrstuvABCDEFGHIJKLMNOPQRSTUVWXYZ01234'", "########"},
        ShownCase{"masked_password_none_shows_nothing", {.column = "senha", .kind = FieldKind::Masked}, "null", ""}),
    [](const auto& c) { return std::string(c.param.name); });

// ---- What each kind stores ----------------------------------------------------------------------

struct EntryCase {
  const char* name;
  Field field;
  QString literal;                      // stored before
  // Receives the control that place() returned, already focused. It ends without leaving the
  // control, because the test itself presses Tab afterwards.
  std::function<void(QWidget*)> enter;  // what the clerk does
  QString text;                         // the control shows after it (and after Tab)
  QString stored;                       // the column after the save, as text; "NULL"
};
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class Stores : public Fields, public ::testing::WithParamInterface<EntryCase> {};

// The steps follow the clerk: enter, leave the control, save. Leaving matters, because that is
// when a text is put into its final form, as "1234,5" becoming "1.234,50", or an unfinished one
// gives way to the stored value.
TEST_P(Stores, what_the_clerk_entered_and_nothing_else) {
  const EntryCase& c = GetParam();
  const int codigo = addServant(c.field.column, keys(c.literal));
  openServant(codigo);
  QWidget* w = place(c.field);
  c.enter(w);
  // Tab goes to the widget that has the focus, which need not be w: in a radio group it is one of
  // the buttons.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCoreApplication::processEvents();
  EXPECT_EQ(shown(w), c.text);
  // This holds for refused input as well: a half-typed date must leave a row that still saves,
  // with its former value.
  ASSERT_NO_THROW(ds->post()) << "never a database error at save";
  EXPECT_EQ(stored(codigo, c.field.column), keys(c.stored));
  // addServant gave every row of the other cases the name 'Ana Souza', so a changed name would
  // reveal a write to the wrong column. When nome is itself the field under test, its expected
  // value applies instead.
  EXPECT_EQ(stored(codigo, QStringLiteral("nome")), c.field.column == QLatin1String("nome") ? keys(c.stored) : QStringLiteral("Ana Souza"))
      << "no other column changed";
}

// Each of these characters takes two units in a QString, so the text has a length of 200 there but
// counts as 100 for the server. A cut by QString length would keep 50 of them; the case pastes one
// character more than 100 and expects just that one to go.
const QString kEmoji100 = QStringLiteral("😀").repeated(100);  // nome holds 100 characters
const Field kNome{.column = "nome"};
const Field kCep{.column = "cep"};
// The column takes two characters, so "São Paulo" is cut to "Sã". The text is no entry of the list
// either, which shows that the limit applies to free text in a drop-down.
const Field kUf{.column = "uf", .kind = FieldKind::Combo, .entries = {"SP", "RJ"}};
const Field kNasc{.column = "datanasc", .kind = FieldKind::Date};
const Field kAdmissao{.column = "dataadmissao", .kind = FieldKind::Date};
const Field kSalario{.column = "salario", .kind = FieldKind::Money};
const Field kEstado{.column = "estadocivil", .kind = FieldKind::Combo, .entries = kEstados};
const Field kQuadro{.column = "efetivo_simnao", .kind = FieldKind::Radio, .choices = kEfetivo};
const Field kTipoServidor{.column = "idtipo_servidor", .kind = FieldKind::Radio, .choices = kTipo};
// No values are given for ticked and cleared, so the field uses its defaults, which the cases
// expect to be 1 and 0.
const Field kInativo{.caption = "Inativar", .column = "inativo", .kind = FieldKind::Check};
// It has no list yet; place() supplies it, so this constant cannot be handed to form->grid()
// directly.
const Field kCargo{.column = "idcargo", .kind = FieldKind::Lookup};

// The text is turned into a QString at once and kept inside the returned function, which runs much
// later, when the case is executed.
auto typing(const char* text) {
  return [t = QString::fromUtf8(text)](QWidget* w) { type(w, t); };
}
auto pasting(const char* text) {
  return [t = QString::fromUtf8(text)](QWidget* w) { paste(w, t); };
}
// A single key with no selection first. That is enough for a lookup, where one Delete clears the
// choice, whereas a text box needs clearing().
auto pressing(Qt::Key key) {
  return [key](QWidget* w) { QTest::keyClick(w, key); };
}
void clearing(QWidget* w) {
  selectAll(w);
  QTest::keyClick(w, Qt::Key_Delete);
}

// The money cases set out how a point is read. In "3456.78" two digits follow, so it is the
// decimal sign; in "3.456" three digits follow, so it marks thousands; "3456.789" fits neither
// reading and the stored 7,00 stays. Typing is refused key by key, so "12,345" leaves 12,34 and
// "1x2" leaves 12, but a pasted "1,234,50" is refused whole. In the lookup cases row 2 of the
// popup is Motorista, after the blank entry and Vigia.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Stores,
    ::testing::Values(
        EntryCase{"text_typed", kCep, "null", typing("01310-100"), "01310-100", "01310-100"},
        EntryCase{"text_pasted_longer_than_the_column_is_cut", kCep, "null", pasting("01310-100 apto 5"), "01310-100",
                  "01310-100"},
        EntryCase{"text_pasted_emoji_count_as_characters", kNome, "null",
                  [](QWidget* w) { paste(w, kEmoji100 + QStringLiteral("x")); }, kEmoji100, kEmoji100},
        EntryCase{"date_typed_as_eight_digits", kNasc, "null", typing("31121985"), "31/12/1985", "1985-12-31"},
        EntryCase{"date_leap_day", kNasc, "null", typing("29/02/2024"), "29/02/2024", "2024-02-29"},
        EntryCase{"date_leap_day_of_a_common_year_refused", kNasc, "'1985-12-31'", typing("29022023"), "31/12/1985",
                  "1985-12-31"},
        EntryCase{"date_typed_half_leaves_the_field", kNasc, "'1985-12-31'", typing("3112"), "31/12/1985", "1985-12-31"},
        EntryCase{"date_cleared_is_null", kNasc, "'1985-12-31'", clearing, "", "NULL"},
        EntryCase{"timestamp_entered_as_a_day_is_stored_at_midnight", kAdmissao, "'2020-03-02 14:30'", typing("01042021"),
                  "01/04/2021", "2021-04-01 00:00:00"},
        EntryCase{"money_grouped", kSalario, "null", typing("1.234,50"), "1.234,50", "1234.50"},
        EntryCase{"money_plain", kSalario, "null", typing("1234,5"), "1.234,50", "1234.50"},
        EntryCase{"money_zero", kSalario, "500", typing("0"), "0,00", "0.00"},
        EntryCase{"money_third_decimal_refused", kSalario, "null", typing("12,345"), "12,34", "12.34"},
        EntryCase{"money_decimal_point", kSalario, "null", typing("3456.78"), "3.456,78", "3456.78"},
        EntryCase{"money_dot_before_three_digits_is_thousands", kSalario, "null", typing("3.456"), "3.456,00", "3456.00"},
        EntryCase{"money_reading_two_ways_keeps_the_stored_amount", kSalario, "7", typing("3456.789"), "7,00", "7.00"},
        EntryCase{"money_letters_refused", kSalario, "null", typing("1x2"), "12,00", "12.00"},
        EntryCase{"money_pasted_two_commas_refused", kSalario, "7", pasting("1,234,50"), "7,00", "7.00"},
        EntryCase{"money_cleared_is_null", kSalario, "1234.5", clearing, "", "NULL"},
        EntryCase{"combo_picked", kEstado, "null", [](QWidget* w) { pickInPopup(w, 1); }, "Casado(a)", "Casado(a)"},
        EntryCase{"combo_picked_with_the_arrow", kEstado, "'Casado(a)'", pressing(Qt::Key_Down), "Divôrciado(a)",
                  "Divôrciado(a)"},
        EntryCase{"combo_typed_text_no_entry_has", kEstado, "null", typing("Separado(a)"), "Separado(a)", "Separado(a)"},
        EntryCase{"combo_pasted_longer_than_the_column_is_cut", kUf, "null", pasting("São Paulo"), "Sã", "Sã"},
        EntryCase{"radio_clicked", kQuadro, "'S'", [](QWidget* w) { clickRadio(w, 1); }, "Não Efetivo", "N"},
        EntryCase{"radio_over_a_code_no_button_has", kTipoServidor, "'9'", [](QWidget* w) { clickRadio(w, 2); },
                  "3 - Cooperado", "3"},
        EntryCase{"radio_down_checks_the_next", kTipoServidor, "'1'", arrowsOnRadio(0, {Qt::Key_Down}), "2 - Contratado",
                  "2"},
        EntryCase{"radio_down_from_the_last_goes_round", kTipoServidor, "'3'", arrowsOnRadio(2, {Qt::Key_Down}),
                  "1 - Comissionado", "1"},
        EntryCase{"radio_up_checks_the_previous", kTipoServidor, "'2'", arrowsOnRadio(1, {Qt::Key_Up}), "1 - Comissionado",
                  "1"},
        EntryCase{"radio_down_with_none_checked", kTipoServidor, "null", arrowsOnRadio(0, {Qt::Key_Down, Qt::Key_Down}),
                  "3 - Cooperado", "3"},
        EntryCase{"radio_side_by_side_right_and_left", kQuadro, "'S'", arrowsOnRadio(0, {Qt::Key_Right, Qt::Key_Left, Qt::Key_Right}),
                  "Não Efetivo", "N"},
        EntryCase{"check_checked_stores_1", kInativo, "null", clickCheck, "[x]", "1"},
        EntryCase{"check_unchecked_stores_0", kInativo, "1", clickCheck, "[ ]", "0"},
        EntryCase{"lookup_picked", kCargo, "null", [](QWidget* w) { pickInPopup(w, 2); }, "Motorista", "$motorista"},
        EntryCase{"lookup_picked_by_typing", kCargo, "null", [](QWidget* w) { QTest::keyClicks(w, QStringLiteral("Vi")); },
                  "Vigia", "$vigia"},
        EntryCase{"lookup_cleared_with_delete", kCargo, "$vigia", pressing(Qt::Key_Delete), "", "NULL"},
        EntryCase{"lookup_cleared_with_backspace", kCargo, "$vigia", pressing(Qt::Key_Backspace), "", "NULL"}),
    [](const auto& c) { return std::string(c.param.name); });

// A check box over a boolean column: true when ticked, false when cleared, NULL shown cleared.
TEST_F(Fields, check_over_a_boolean_column_stores_true_and_false) {
  // acessos rows refer to a servant through idfunc, so one is made first. The test then points ds
  // at acessos instead of servidores.
  const int servidor = addServant(QStringLiteral("nome"), QStringLiteral("'Ana Souza'"));
  // The value for abrir is put in as SQL, so null, true and false can be written as they are.
  const auto linha = [&](const QString& abrir) {
    return scalar(QStringLiteral("insert into acessos (idfunc, idform, abrir) values (:u, 'frmCargo', %1) returning codigo")
                      .arg(abrir),
                  {{"u", Param::integer(servidor)}})
        .toInt();
  };
  const auto abrirGravado = [&](int codigo) {
    const QVariant v = scalar(QStringLiteral("select abrir::text from acessos where codigo=:c"), {{"c", Param::integer(codigo)}});
    return v.isNull() ? QStringLiteral("NULL") : v.toString();
  };
  // Reopens the same dataset on another row, so the one control made below has to follow it
  // through all three values.
  const auto abre = [&](int codigo) {
    ds->close();
    ds->setSql(QStringLiteral("select * from acessos where codigo=:c"));
    ds->setParam(QStringLiteral("c"), Param::integer(codigo));
    ds->open();
  };
  const int nulo = linha(QStringLiteral("null"));
  const int verdadeiro = linha(QStringLiteral("true"));
  const int falso = linha(QStringLiteral("false"));
  abre(nulo);
  // The values for ticked and cleared are given here, in place of the defaults 1 and 0, so that
  // the column gets booleans.
  QWidget* w = place({.caption = "Pode Abrir", .column = "abrir", .kind = FieldKind::Check, .checked = true,
                      .unchecked = false});
  EXPECT_EQ(shown(w), QStringLiteral("[ ]"));
  abre(verdadeiro);
  EXPECT_EQ(shown(w), QStringLiteral("[x]"));
  abre(falso);
  EXPECT_EQ(shown(w), QStringLiteral("[ ]"));
  ASSERT_EQ(ds->state(), Dataset::State::Browsing);

  // The first click takes NULL to true. After the save the second click starts a new edit of the
  // same row and takes it to false, not back to NULL: once touched, the box does not return to
  // NULL.
  abre(nulo);
  clickCheck(w);
  EXPECT_EQ(shown(w), QStringLiteral("[x]"));
  ASSERT_NO_THROW(ds->post());
  EXPECT_EQ(abrirGravado(nulo), QStringLiteral("true"));
  clickCheck(w);
  ASSERT_NO_THROW(ds->post());
  EXPECT_EQ(abrirGravado(nulo), QStringLiteral("false"));
  EXPECT_EQ(shown(w), QStringLiteral("[ ]"));
}

// ---- The first keystroke, and a closed dataset ----------------------------------------------------

struct InputCase {
  const char* name;
  Field field;
  std::function<void(QWidget*)> enter;  // the clerk's first keystroke or click
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

// One table of first inputs runs through the three tests below, one for each situation of the
// dataset: on a row, open without rows, and closed.
class FirstInput : public Fields, public ::testing::WithParamInterface<InputCase> {};

// The column starts as NULL in each case, so the test can tell that the input has not reached the
// table: the dataset is already editing, yet the stored value is still NULL until a post.
TEST_P(FirstInput, while_browsing_starts_editing_and_stores_nothing_yet) {
  const int codigo = addServant(GetParam().field.column, QStringLiteral("null"));
  openServant(codigo);
  QWidget* w = place(GetParam().field);
  ASSERT_EQ(ds->state(), Dataset::State::Browsing);
  GetParam().enter(w);
  EXPECT_EQ(ds->state(), Dataset::State::Editing);
  EXPECT_EQ(stored(codigo, GetParam().field.column), QStringLiteral("NULL"));
}

// The input itself must open the new row, since no insert() is called. After the post the dataset
// already holds the key the server gave, which the check for a codigo above 0 shows.
TEST_P(FirstInput, on_the_empty_result_starts_a_new_row) {
  openEmpty();
  QWidget* w = place(GetParam().field);
  GetParam().enter(w);
  EXPECT_EQ(ds->state(), Dataset::State::Inserting);
  ds->setValue(QStringLiteral("nome"), QStringLiteral("Novo Servidor"));
  ASSERT_NO_THROW(ds->post());
  EXPECT_GT(ds->value(QStringLiteral("codigo")).toInt(), 0);
}

// ds has neither a statement nor rows here, as SetUp only creates it. Tab is pressed as well
// because some controls deal with their text when they are left; neither step may open the
// dataset, change what is shown or raise a prompt.
TEST_P(FirstInput, a_closed_dataset_takes_none) {
  QWidget* w = place(GetParam().field);
  const QString before = shown(w);
  ASSERT_FALSE(ds->isOpen());
  GetParam().enter(w);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCoreApplication::processEvents();
  EXPECT_FALSE(ds->isOpen());
  EXPECT_EQ(shown(w), before);
  EXPECT_TRUE(prompts.prompts().empty()) << prompts.texts().join(QLatin1Char('|')).toStdString();
}

// The inputs are as small as they can be: a single "3" is no date and yet must start the edit.
// Picks with the mouse have entries of their own because they reach the dataset without a
// keystroke. The lookup can still drop down over a closed ds, as its list is a separate dataset
// that stays open.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FirstInput,
    ::testing::Values(InputCase{"text", kCep, typing("0")}, InputCase{"date_half_typed", kNasc, typing("3")},
                      InputCase{"date_from_the_calendar", kNasc,
                                [](QWidget* w) {
                                  auto* box = qobject_cast<ui::DateBox*>(w);
                                  box->calendarAction()->trigger();
                                  // The calendar is looked for after the action is triggered and
                                  // may be absent, in which case nothing is picked. Emitting
                                  // activated stands in for the clerk's double-click on a day.
                                  if (QCalendarWidget* c = box->calendar()) Q_EMIT c->activated(QDate(2001, 2, 3));
                                }},
                      InputCase{"money", kSalario, typing("5")}, InputCase{"combo_typed", kEstado, typing("C")},
                      InputCase{"combo_picked", kEstado, [](QWidget* w) { pickInPopup(w, 0); }},
                      InputCase{"radio", kQuadro, [](QWidget* w) { clickRadio(w, 0); }},
                      InputCase{"check", kInativo, clickCheck},
                      InputCase{"lookup", kCargo, [](QWidget* w) { pickInPopup(w, 1); }}),
    [](const auto& c) { return std::string(c.param.name); });

// ---- The lookup follows its list -------------------------------------------------------------------

TEST_F(Fields, a_closed_list_shows_blank_and_the_key_stays) {
  // The list is closed and reopened while the row stays put: the lookup must lose and regain the
  // name without touching the key in the row or starting an edit.
  const int codigo = addServant(QStringLiteral("idcargo"), QString::number(motorista));
  openServant(codigo);
  auto* combo = qobject_cast<ui::LookupCombo*>(place(kCargo));
  ASSERT_EQ(combo->currentText(), QStringLiteral("Motorista"));
  sqlCargo->close();
  EXPECT_EQ(combo->currentText(), QString());
  // The one entry left is the blank one.
  EXPECT_EQ(combo->count(), 1) << "nothing to pick";
  EXPECT_EQ(ds->value(QStringLiteral("idcargo")).toInt(), motorista);
  EXPECT_EQ(ds->state(), Dataset::State::Browsing);

  // Added while the list is closed. The new title has the highest codigo, so after reopening it
  // comes last: blank 0, Vigia 1, Motorista 2, Analista 3.
  const int novo = addCargo(QStringLiteral("Analista"));
  sqlCargo->open();
  EXPECT_EQ(combo->currentText(), QStringLiteral("Motorista")) << "reopened, it shows the name again";
  EXPECT_EQ(combo->findText(QStringLiteral("Analista")), 3) << "and offers the rows added meanwhile";
  pickInPopup(combo, 3);
  ASSERT_NO_THROW(ds->post());
  EXPECT_EQ(stored(codigo, QStringLiteral("idcargo")), QString::number(novo));
}

TEST_F(Fields, a_key_with_no_row_shows_once_the_list_has_it) {
  const int tarde = addCargo(QStringLiteral("Recém-criado"));  // after the list was read
  openServant(addServant(QStringLiteral("idcargo"), QString::number(tarde)));
  auto* combo = qobject_cast<ui::LookupCombo*>(place(kCargo));
  ASSERT_EQ(combo->currentText(), QString());
  // Nothing happens to ds here; a refresh of the list alone has to make the lookup resolve its key
  // again.
  sqlCargo->refresh();
  EXPECT_EQ(combo->currentText(), QStringLiteral("Recém-criado"));
}

TEST_F(Fields, an_unbound_pick_list_drops_its_choice_with_the_list_but_keeps_it_across_a_lost_session) {
  // This one is built directly on the list, with no field behind it, so the chosen key lives in
  // the control itself. Its three entries are the blank one and the two titles from SetUp.
  ui::LookupCombo combo(*sqlCargo);
  ASSERT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.itemText(0), QString()) << "the blank entry is no choice";
  EXPECT_TRUE(combo.key().isNull());
  combo.setKey(motorista);
  ASSERT_EQ(combo.currentText(), QStringLiteral("Motorista"));

  // The session's backend ends; the next statement reconnects, which closes every dataset.
  auto admin = database->connect();
  // A second connection ends the first one's backend, so the statement itself can finish and
  // report normally. The process id is read from libpq's own handle.
  admin->exec(QStringLiteral("select pg_terminate_backend(:p)"), {{"p", Param::integer(PQbackendPID(session->handle()))}});
  // The server ends a backend by signal and not at once, so the test waits until the session no
  // longer answers before it asks for a reconnect.
  ASSERT_TRUE(test::waitFor([&] { return !session->ping(200); }));
  session->ensureOpen();
  EXPECT_FALSE(sqlCargo->isOpen());
  // The list is not open yet when ensureOpen() returns; it opens a little later, hence the wait.
  // The key set before must then still be there and find its name again.
  ASSERT_TRUE(test::waitFor([&] { return sqlCargo->isOpen(); })) << "the list is read again once the session is back";
  EXPECT_EQ(combo.key().toInt(), motorista);
  EXPECT_EQ(combo.currentText(), QStringLiteral("Motorista"));

  // A deliberate close and open leads to the same rows as the lost session did, but here the
  // choice must be gone. The control therefore has to tell why its list was closed, not merely
  // that it was.
  sqlCargo->close();
  sqlCargo->open();
  EXPECT_TRUE(combo.key().isNull()) << "a list closed by the screen drops the choice";
}

// ---- The photo ------------------------------------------------------------------------------------

QByteArray pngOf(const QSize& size, Qt::GlobalColor colour) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return bytes;
}

TEST_F(Fields, the_photo_is_decoded_only_when_its_bytes_change) {
  // encodePhoto turns the PNG into the form the column stores, so the test goes through the same
  // encoding that the binding has to decode.
  const QByteArray foto = image::encodePhoto(pngOf(QSize(30, 40), Qt::red), QStringLiteral("png"));
  const int codigo = scalar(QStringLiteral("insert into servidores (nome, imagem) values ('Ana', :i) returning codigo"),
                            {{"i", Param::bytes(foto)}})
                         .toInt();
  // Inserted second, it gets the higher codigo, so with the order by below ds->next() moves from
  // the photo to the row without one.
  const int semFoto = addServant(QStringLiteral("imagem"), QStringLiteral("null"));
  ds->setSql(QStringLiteral("select * from servidores where codigo in (:a, :b) order by codigo"));
  ds->setParam(QStringLiteral("a"), Param::integer(codigo));
  ds->setParam(QStringLiteral("b"), Param::integer(semFoto));
  ds->open();
  layout->addWidget(form->grid({{.column = "nome"}, {.caption = "Foto", .column = "imagem", .kind = FieldKind::Picture}}));
  auto* binding = form->binding<ui::PictureBinding>(QStringLiteral("imagem"));
  ASSERT_NE(binding, nullptr);
  EXPECT_EQ(binding->frame()->image().size(), QSize(30, 40));

  // The spy starts after the first photo is shown, so it counts later changes only. Editing
  // another field, posting with its reload and a refresh of the source each make the binding look
  // at the column again, and the unchanged bytes must cost no decoding.
  QSignalSpy decoded(binding, &ui::PictureBinding::pictureChanged);
  ds->setValue(QStringLiteral("nome"), QStringLiteral("Ana Lima"));  // editing, a field changed
  ds->post();                                                         // stored, rows reloaded
  source->refresh();
  EXPECT_EQ(decoded.size(), 0) << "same bytes, no decoding";

  // The count rises by one for each real change: 1 for the row without a photo, 2 for the small
  // blue one, 3 when closing the dataset takes it away.
  ds->next();
  ASSERT_EQ(decoded.size(), 1);
  EXPECT_TRUE(binding->frame()->image().isNull()) << "a row without a photo shows none";
  ds->setValue(QStringLiteral("imagem"), image::encodePhoto(pngOf(QSize(8, 8), Qt::blue), QStringLiteral("png")));
  ASSERT_EQ(decoded.size(), 2);
  EXPECT_EQ(binding->frame()->image().size(), QSize(8, 8));
  ds->close();
  ASSERT_EQ(decoded.size(), 3);
  EXPECT_TRUE(binding->frame()->image().isNull());
}

// A photo of a camera's size: a PNG of noise, above the size decoded in the background.
QByteArray largePhoto(QSize size) {
  QImage img(size, QImage::Format_RGB32);
  // A fixed start value gives the same noise in each run. Noise hardly compresses, so the PNG
  // stays large; one plain colour would shrink far below the size the test needs.
  quint32 x = 12345;
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    // The sum wraps round at 32 bits, as unsigned numbers do. The top byte is filled in the pixel
    // only, not in x, so the sequence goes on undisturbed.
    for (int c = 0; c < img.width(); ++c) line[c] = (x = x * 1664525u + 1013904223u) | 0xFF000000u;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return image::encodePhoto(bytes, QStringLiteral("png"));
}

TEST_F(Fields, a_large_photo_shows_once_decoded_away_from_the_screen_and_a_replaced_one_never) {
  // Part one follows a large photo from the start of its decoding to its display at reduced size;
  // part two replaces one in the middle of decoding and waits long enough for a late result to do
  // harm.
  const QByteArray grande = largePhoto(QSize(400, 300));
  ASSERT_GE(grande.size(), ui::PictureBinding::kBackgroundBytes) << "precondition: large enough";
  const int codigo = scalar(QStringLiteral("insert into servidores (nome, imagem) values ('Ana', :i) returning codigo"),
                            {{"i", Param::bytes(grande)}})
                         .toInt();
  layout->addWidget(form->grid({{.caption = "Foto", .column = "imagem", .kind = FieldKind::Picture}}));
  auto* binding = form->binding<ui::PictureBinding>(QStringLiteral("imagem"));
  // A small photo is put in place first, so the test can tell that it is gone while the large one
  // is still being decoded.
  openEmpty();
  ds->setValue(QStringLiteral("imagem"), image::encodePhoto(pngOf(QSize(8, 8), Qt::blue), QStringLiteral("png")));
  ASSERT_EQ(binding->frame()->image().size(), QSize(8, 8));

  QSignalSpy decoded(binding, &ui::PictureBinding::pictureChanged);
  openServant(codigo);
  EXPECT_TRUE(binding->isDecoding());
  EXPECT_TRUE(binding->frame()->image().isNull()) << "not the previous photo meanwhile";
  ASSERT_TRUE(test::waitFor([&] { return !binding->isDecoding(); }));
  // Read no larger than it takes to fill the frame sharply: twice its size, its proportions kept.
  const QSize frame = binding->frame()->contentsRect().size();
  const QSize shown = binding->frame()->image().size();
  // Twice the frame's width must be below the photo's 400 pixels, or the limits checked next would
  // hold even for a photo read at full size.
  ASSERT_LT(frame.width() * 2, 400) << "precondition: the photo is larger than the frame needs";
  EXPECT_TRUE(shown.width() <= frame.width() * 2 && shown.height() <= frame.height() * 2) << shown.width();
  EXPECT_TRUE(shown.width() >= frame.width() || shown.height() >= frame.height()) << "fills the frame";
  // The photo is 400 by 300, so a width of 200 calls for a height of 150; one pixel is allowed for
  // rounding.
  EXPECT_NEAR(shown.width() * 300.0 / 400.0, shown.height(), 1.0);
  EXPECT_EQ(decoded.size(), 2) << "the empty result, then the photo once";

  // A photo replaced while it is being decoded is never shown.
  decoded.clear();
  // Other dimensions give other bytes, which makes the binding start a new decoding instead of
  // keeping what it has.
  ds->setValue(QStringLiteral("imagem"), largePhoto(QSize(420, 320)));
  ASSERT_TRUE(binding->isDecoding());
  ds->setValue(QStringLiteral("imagem"), image::encodePhoto(pngOf(QSize(5, 6), Qt::red), QStringLiteral("png")));
  EXPECT_FALSE(binding->isDecoding());
  // Whatever the replaced photo set going runs to its end: its queued start, the decoding in the
  // pool, its queued result.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(binding->frame()->image().size(), QSize(5, 6));
  // A single signal, for the small photo; one from the replaced photo would make it two, even if
  // the right picture were shown in the end.
  ASSERT_EQ(decoded.size(), 1);
  EXPECT_EQ(decoded[0][0].value<QImage>().size(), QSize(5, 6));
}

// ---- The field table laid out ----------------------------------------------------------------------

TEST_F(Fields, a_table_of_fields_lays_out_in_order_with_captions_hints_and_buttons) {
  auto* acessos = new QToolButton;
  acessos->setText(QStringLiteral("Acessos"));
  // Fields fill three columns from left to right. The name spans two and completes row 0, Cargo
  // begins row 1, and newRow sends CEP to row 2 although row 1 has room. Vencimento and Senha
  // finish row 2, so the button begins row 3. The button has no column and is found by its name.
  QWidget* page = form->grid(
      {
          {.caption = "Código", .column = "codigo", .hint = "Campo de preenchimento automático", .right = true,
           .readOnly = true},
          {.caption = "Nome Completo *", .column = "nome", .span = 2},
          {.caption = "Cargo", .column = "idcargo", .kind = FieldKind::Lookup, .list = sqlCargo.get(),
           .buttons = {{.hint = "Cadastrar Cargo", .name = "btCargo"}}},
          {.caption = "CEP", .column = "cep", .hint = "Use o Enter Para Procurar CEP", .buttons = {{.name = "btCep"}},
           .newRow = true},
          {.caption = "Vencimento", .column = "venci", .kind = FieldKind::Date,
           .captionHint = "Quando o campo vencimente é preenchido o usuário tem até esta data para usar o sistema"},
          {.caption = "Senha", .column = "senha", .kind = FieldKind::Masked,
           .buttons = {{.hint = "Adicionar ou Alterar Senha"}}},
          {.caption = "Acessos", .kind = FieldKind::Widget, .name = "btAcessos", .widget = acessos},
      },
      {.columns = 3});
  layout->addWidget(page);
  openServant(addServant(QStringLiteral("senha"), QStringLiteral("'XYZ'")));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  auto* grid = qobject_cast<QGridLayout*>(page->layout());
  ASSERT_NE(grid, nullptr);
  // A field's cell is a layout of its own inside the grid. The search goes by the caption when
  // there is one, because the control can lie deeper, next to its buttons. The result is row,
  // column and column span; an empty list, which equals no expected cell, means it was not found.
  const auto cellOf = [&](const QString& column) {
    QWidget* w = form->control(column);
    for (int i = 0; i < grid->count(); ++i) {
      int r = 0, c = 0, rs = 0, cs = 0;
      grid->getItemPosition(i, &r, &c, &rs, &cs);
      QLayout* cell = grid->itemAt(i)->layout();
      if (cell && cell->indexOf(form->caption(column) ? static_cast<QWidget*>(form->caption(column)) : w) >= 0)
        return QList<int>{r, c, cs};
    }
    return QList<int>{};
  };
  EXPECT_EQ(cellOf(QStringLiteral("codigo")), (QList<int>{0, 0, 1}));
  EXPECT_EQ(cellOf(QStringLiteral("nome")), (QList<int>{0, 1, 2}));
  EXPECT_EQ(cellOf(QStringLiteral("idcargo")), (QList<int>{1, 0, 1}));
  EXPECT_EQ(cellOf(QStringLiteral("cep")), (QList<int>{2, 0, 1})) << "a new row";
  EXPECT_EQ(cellOf(QStringLiteral("venci")), (QList<int>{2, 1, 1}));
  EXPECT_EQ(cellOf(QStringLiteral("btAcessos")), (QList<int>{3, 0, 1}));

  EXPECT_EQ(form->caption(QStringLiteral("nome"))->text(), QStringLiteral("Nome Completo *"));
  EXPECT_EQ(form->caption(QStringLiteral("venci"))->toolTip(),
            QStringLiteral("Quando o campo vencimente é preenchido o usuário tem até esta data para usar o sistema"));
  auto* codigo = form->control<QLineEdit>(QStringLiteral("codigo"));
  EXPECT_EQ(codigo->toolTip(), QStringLiteral("Campo de preenchimento automático"));
  // The alignment also carries a vertical part, so the mask keeps just the horizontal one for the
  // comparison.
  EXPECT_EQ(codigo->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_TRUE(codigo->isReadOnly());
  EXPECT_EQ(codigo->palette().color(QPalette::Base), ui::kReadOnlyGrey);
  auto* senha = form->control<QLineEdit>(QStringLiteral("senha"));
  EXPECT_EQ(senha->displayText(), QStringLiteral("########")) << "a fixed mask, whatever the stored length";
  EXPECT_TRUE(senha->isReadOnly());
  EXPECT_EQ(senha->palette().color(QPalette::Base), ui::kReadOnlyGrey);
  // A small button is found through the column it stands beside, the first one by default; an
  // index past the last gives null and not an error.
  EXPECT_EQ(form->button(QStringLiteral("idcargo"))->toolTip(), QStringLiteral("Cadastrar Cargo"));
  EXPECT_EQ(form->button(QStringLiteral("idcargo"))->objectName(), QStringLiteral("btCargo"));
  EXPECT_EQ(form->button(QStringLiteral("senha"))->toolTip(), QStringLiteral("Adicionar ou Alterar Senha"));
  EXPECT_EQ(form->button(QStringLiteral("senha"), 1), nullptr);
  EXPECT_EQ(form->control(QStringLiteral("btAcessos")), acessos);
  EXPECT_EQ(form->control(QStringLiteral("nome"))->objectName(), QStringLiteral("nome"));

  // Tab goes through the boxes in the order of the table; small buttons take no focus.
  codigo->setFocus();
  QStringList order;
  for (int i = 0; i < 6; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order << QApplication::focusWidget()->objectName();
  }
  EXPECT_EQ(order, (QStringList{"nome", "idcargo", "cep", "venci", "senha", "btAcessos"}));
  EXPECT_EQ(QApplication::focusWidget(), acessos);
}

TEST_F(Fields, a_read_only_box_opens_for_typing_at_the_screens_moment) {
  openEmpty();
  // The first typing must do nothing at all: no text, and no new row, although the empty result
  // would start one for an open box.
  QWidget* w = place({.caption = "Código", .column = "codigo", .right = true, .readOnly = true});
  auto* codigo = qobject_cast<QLineEdit*>(w);
  auto* binding = form->binding<ui::TextBinding>(QStringLiteral("codigo"));
  QTest::keyClicks(codigo, QStringLiteral("12"));
  ASSERT_EQ(codigo->text(), QString());
  ASSERT_EQ(ds->state(), Dataset::State::Browsing);

  // Unlocking changes both the behaviour and the grey background. The digits typed after it reach
  // the dataset as they are typed, with no Tab in between, and start the new row.
  binding->setDisplayOnly(false);
  EXPECT_FALSE(codigo->isReadOnly());
  EXPECT_NE(codigo->palette().color(QPalette::Base), ui::kReadOnlyGrey);
  QTest::keyClicks(codigo, QStringLiteral("12"));
  EXPECT_EQ(ds->state(), Dataset::State::Inserting);
  EXPECT_EQ(ds->value(QStringLiteral("codigo")).toString(), QStringLiteral("12"));
  binding->setDisplayOnly(true);
  EXPECT_TRUE(codigo->isReadOnly());
  EXPECT_EQ(codigo->palette().color(QPalette::Base), ui::kReadOnlyGrey);
}

TEST_F(Fields, a_free_entry_takes_a_text_that_is_not_stored_until_the_mode_ends) {
  openEmpty();
  QWidget* w = place({.caption = "Código", .column = "codigo", .right = true, .readOnly = true});
  auto* codigo = qobject_cast<QLineEdit*>(w);
  auto* binding = form->binding<ui::TextBinding>(QStringLiteral("codigo"));
  // Free entry opens the read-only box too, but cuts it off from the row in both directions:
  // typing starts no new row, and reopening the dataset does not overwrite the text. That is why
  // even "-0a" is accepted here.
  binding->setFreeEntry(true);
  EXPECT_FALSE(codigo->isReadOnly());
  EXPECT_NE(codigo->palette().color(QPalette::Base), ui::kReadOnlyGrey);
  QTest::keyClicks(codigo, QStringLiteral("-0a"));
  EXPECT_EQ(codigo->text(), QStringLiteral("-0a"));
  EXPECT_EQ(ds->state(), Dataset::State::Browsing) << "nothing typed reaches the row";
  ds->close();
  ds->open();
  EXPECT_EQ(codigo->text(), QStringLiteral("-0a")) << "the dataset does not reload over it";

  // Ending the mode drops the typed text and shows the row's value again, which is blank on the
  // empty result, and the box is read-only and grey as before.
  binding->setFreeEntry(false);
  EXPECT_EQ(codigo->text(), QString());
  EXPECT_TRUE(codigo->isReadOnly());
  EXPECT_EQ(codigo->palette().color(QPalette::Base), ui::kReadOnlyGrey);
}

TEST_F(Fields, a_lookup_without_its_list_is_a_mistake_in_the_table) {
  // The field goes straight to form->grid() because place() would supply the list. The error comes
  // when the form is built, before any row is opened.
  EXPECT_THROW(form->grid({{.column = "idcargo", .kind = FieldKind::Lookup}}), std::invalid_argument);
}

TEST_F(Fields, a_group_of_fields_beside_their_captions) {
  // columns counts fields, not grid columns: with captions beside the controls the second field's
  // caption stands in grid column 2. The controls are made while ds is still closed and take their
  // values when the row is opened below.
  QGroupBox* box = form->group(QStringLiteral("Docs. de Identificação"),
                               {{.caption = "RG", .column = "rgie"}, {.caption = "CPF", .column = "cnpjcpf"}},
                               {.columns = 2, .captions = ui::Captions::Beside});
  layout->addWidget(box);
  auto* grid = qobject_cast<QGridLayout*>(box->layout());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(box->title(), QStringLiteral("Docs. de Identificação"));
  EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), form->caption(QStringLiteral("rgie")));
  EXPECT_EQ(grid->itemAtPosition(0, 2)->widget(), form->caption(QStringLiteral("cnpjcpf")));
  openServant(addServant(QStringLiteral("cnpjcpf"), QStringLiteral("'123.456.789-09'")));
  EXPECT_EQ(form->control<QLineEdit>(QStringLiteral("cnpjcpf"))->text(), QStringLiteral("123.456.789-09"));
}

}  // namespace

namespace {

// Where each field's cell begins in the grid: row and column.
QPoint cellOf(QGridLayout* grid, QWidget* control) {
  // The point holds the column as x and the row as y, so QPoint(2, 0) is the third column of the
  // first row. A control is looked for in the cell's layout and one level deeper; (-1, -1) means
  // it is in neither.
  for (int i = 0; i < grid->count(); ++i) {
    int row = 0, col = 0, rows = 0, cols = 0;
    grid->getItemPosition(i, &row, &col, &rows, &cols);
    QLayout* cell = grid->itemAt(i)->layout();
    if (cell && cell->indexOf(control) >= 0) return {col, row};
    // The test of cell in the loop condition covers grid items that are plain widgets and have no
    // layout.
    for (int j = 0; cell && j < cell->count(); ++j)
      if (QLayout* inner = cell->itemAt(j)->layout(); inner && inner->indexOf(control) >= 0) return {col, row};
  }
  return {-1, -1};
}

TEST_F(Fields, a_field_of_two_rows_stands_beside_both_and_the_next_row_flows_around_it) {
  // Cargo takes columns 0 and 1 of row 0, and Tipo Servidor takes column 2 of rows 0 and 1. The
  // next field begins row 1, Setor follows in column 1, and UF would come to column 2, which is
  // taken, so it moves on to row 2, column 0.
  QWidget* page = form->grid({{.caption = "Cargo", .column = "idcargo", .kind = FieldKind::Lookup,
                               .list = sqlCargo.get(), .span = 2},
                              {.caption = "Tipo Servidor", .column = "idtipo_servidor", .kind = FieldKind::Radio,
                               .choices = kTipo, .rows = 2},
                              {.column = "efetivo_simnao", .kind = FieldKind::Radio, .choices = kEfetivo,
                               .newRow = true, .orientation = Qt::Horizontal},
                              {.caption = "Setor", .column = "idsetor"},
                              {.caption = "UF", .column = "uf"}},
                             {.columns = 3});
  auto* grid = qobject_cast<QGridLayout*>(page->layout());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(cellOf(grid, form->control("idcargo")), QPoint(0, 0));
  EXPECT_EQ(cellOf(grid, form->control("idtipo_servidor")), QPoint(2, 0));
  EXPECT_EQ(cellOf(grid, form->control("efetivo_simnao")), QPoint(0, 1));
  EXPECT_EQ(cellOf(grid, form->control("idsetor")), QPoint(1, 1));
  EXPECT_EQ(cellOf(grid, form->control("uf")), QPoint(0, 2)) << "column 2 of row 1 is taken";
  // A radio group gives one tab stop for each of its three buttons, and a name that no field has
  // gives an empty list.
  EXPECT_EQ(form->tabStops("idtipo_servidor").size(), 3);
  EXPECT_TRUE(form->tabStops("nothing").isEmpty());
}

}  // namespace
