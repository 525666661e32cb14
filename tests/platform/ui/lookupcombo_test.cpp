// The pick list over a list dataset as the staff screens reload it (close and open): the same rows
// keep the entries as they are, other rows replace them at once, and a key finds its row whatever
// the order of the list. Names that start alike, as a clerk meets them: the whole name as the
// tooltip, the drop-down as wide as the longest, typing that goes past the first blank.
#include "platform/db/dataset.h"
#include "platform/ui/lookupcombo.h"
#include "support/fake_clock.h"
#include "support/modal_helper.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace velorin;

// The entries a box offers, as "code:name", the blank first one as ":".
QStringList entries(const ui::LookupCombo& combo) {
  // The loop starts at the blank first entry, which has no key and no text and so comes out as
  // ":". With three rows open the result has four strings.
  QStringList out;
  for (int i = 0; i < combo.count(); ++i)
    out << combo.itemData(i).toString() + QLatin1Char(':') + combo.itemText(i);
  return out;
}

// Fixture with three rows in `cargo` and an open dataset over them, ordered by `codigo`. Tests
// build their own box on `*list` and change the table through `sql`, which the box sees only after
// `reload()`.
class Lookup : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // A skip raised in the base SetUp only returns from that function, so each derived SetUp has
    // to ask again before it uses `session`.
    if (IsSkipped()) return;
    for (const char* nome : {"Motorista", "Vigia", "Contador"})
      sql(QStringLiteral("insert into cargo (nome) values (:n)"), {{"n", db::Param::text(QString::fromLatin1(nome))}});
    list = std::make_unique<db::Dataset>(*session);
    list->setSql(QStringLiteral("select codigo,nome from cargo order by codigo"));
    list->open();
  }
  void TearDown() override {
    // The dataset was built on `*session`, so it goes before the base fixture takes its own things
    // down.
    list.reset();
    DbTest::TearDown();
  }
  // Two steps, each of which the box hears of separately: one `reload()` gives two `listReloaded`
  // signals but a single insertion of rows, on the open.
  void reload() {
    list->close();
    list->open();
  }
  // Asks the database and not the list, so it also works while the list is closed. The name is
  // read as Latin-1, which suits the plain ASCII names used with it; accented ones need
  // `codigoDe`.
  int codigo(const char* nome) {
    return scalar(QStringLiteral("select codigo from cargo where nome=:n"), {{"n", db::Param::text(QString::fromLatin1(nome))}})
        .toInt();
  }

  std::unique_ptr<db::Dataset> list;
};

TEST_F(Lookup, a_reload_that_finds_the_same_rows_keeps_the_entries) {
  ui::LookupCombo combo(*list);
  const QStringList before = entries(combo);
  ASSERT_EQ(before.size(), 4);
  // The spies watch the model the box has at this moment. If the box swapped it for another, they
  // would count nothing and prove nothing, which is why the pointer is compared after the reloads.
  QSignalSpy resets(combo.model(), &QAbstractItemModel::modelAboutToBeReset);
  QSignalSpy insertions(combo.model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy reloaded(&combo, &ui::LookupCombo::listReloaded);
  QAbstractItemModel* model = combo.model();
  for (int i = 0; i < 3; ++i) reload();
  EXPECT_EQ(resets.count(), 0) << "no rebuild of the entries";
  EXPECT_EQ(combo.model(), model);
  EXPECT_EQ(entries(combo), before);
  EXPECT_EQ(insertions.count(), 3) << "offered again each time the list opens";
  EXPECT_EQ(reloaded.count(), 6) << "closed and opened, each told";

  // Closed, it offers nothing; a key shows blank.
  list->close();
  // The one entry left is the blank, which does not come from the dataset.
  EXPECT_EQ(combo.count(), 1);
  combo.setKey(codigo("Vigia"));
  EXPECT_EQ(combo.currentIndex(), 0);
  list->open();
  combo.setKey(codigo("Vigia"));
  EXPECT_EQ(combo.currentText(), QStringLiteral("Vigia"));
}

TEST_F(Lookup, a_reload_that_finds_other_rows_offers_them_at_once) {
  ui::LookupCombo combo(*list);
  combo.setKey(codigo("Contador"));
  ASSERT_EQ(combo.currentText(), QStringLiteral("Contador"));
  const struct {
    const char* name;
    const char* change;
  } cases[] = {{"row_added", "insert into cargo (nome) values ('Analista')"},
               {"row_renamed", "update cargo set nome = 'Motorista de Ônibus' where nome = 'Motorista'"},
               {"row_deleted", "delete from cargo where nome = 'Vigia'"}};
  // The changes add up: each pass works on the table the one before left, so the expected entries
  // are read back from the database every time. The row of 'Contador' is the one no case touches,
  // which lets its key be looked up after each change.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sql(QString::fromUtf8(c.change));
    // Made anew in each pass and before the reload, so that it counts this reload alone.
    QSignalSpy insertions(combo.model(), &QAbstractItemModel::rowsInserted);
    reload();
    QStringList expected{QStringLiteral(":")};
    const db::Result rows = sql(QStringLiteral("select codigo, nome from cargo order by codigo"));
    for (int r = 0; r < rows.rowCount(); ++r)
      expected << rows.value(r, 0).toString() + QLatin1Char(':') + rows.value(r, 1).toString();
    EXPECT_EQ(entries(combo), expected);
    EXPECT_EQ(insertions.count(), 1) << "all the rows in one go";
    combo.setKey(codigo("Contador"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Contador")) << "its key still finds it";
  }
}

// Lists of any order: each key shows its first row; a key the list lacks, or no key, shows blank.
TEST_F(Lookup, a_key_finds_its_row_in_any_order) {
  // Keys go to one box in the order written, so a missing key also has to clear the choice before
  // it: in "ascending", 7 shows "G" and then 4 shows blank. An empty name stands for the blank
  // entry. 9000000000 is beyond 32 bits, and its neighbour 9000000001 must not be taken for it. In
  // "null_key" a null key shows blank, not the row 'sem chave'.
  const struct {
    const char* name;
    const char* rows;  // the (codigo, nome) values of the list's statement
    std::vector<std::pair<QVariant, QString>> shown;
  } cases[] = {
      {"ascending", "(1, 'A'), (3, 'C'), (7, 'G')", {{1, "A"}, {3, "C"}, {7, "G"}, {4, ""}, {8, ""}, {0, ""}}},
      {"unordered", "(7, 'G'), (1, 'A'), (3, 'C')", {{1, "A"}, {3, "C"}, {7, "G"}, {2, ""}}},
      {"repeated_keys", "(5, 'E'), (3, 'C'), (5, 'E2'), (3, 'C2')", {{5, "E"}, {3, "C"}}},
      {"wide_keys", "(9000000000::int8, 'grande'), (-1::int8, 'negativo')",
       {{qlonglong(9000000000), "grande"}, {-1, "negativo"}, {qlonglong(9000000001), ""}}},
      {"null_key", "(null::int4, 'sem chave'), (2, 'B')", {{2, "B"}, {QVariant(), ""}}},
      {"text_keys", "('x', 'Xis'), ('a', 'A')", {{QStringLiteral("a"), "A"}, {QStringLiteral("x"), "Xis"}, {1, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db::Dataset values(*session);
    // The rows go into the statement as text because a whole values list cannot be a bound
    // parameter. There is no "order by": the point is a list in the order written, on which "first
    // row wins" for a repeated key depends.
    values.setSql(QStringLiteral("select * from (values %1) as v(codigo, nome)").arg(QString::fromUtf8(c.rows)));
    values.open();
    ui::LookupCombo combo(values);
    // Rows that share a key, or have none, keep an entry of their own: "repeated_keys" has four
    // rows and so five entries.
    EXPECT_EQ(combo.count(), values.rowCount() + 1);
    for (const auto& [key, name] : c.shown) {
      combo.setKey(key);
      EXPECT_EQ(combo.currentText(), name) << key.toString().toStdString();
      // A key that was not found is not remembered: `key()` is null whenever the blank shows.
      EXPECT_EQ(combo.key().isNull(), name.isEmpty());
    }
  }
}

// ---- Names that start alike ---------------------------------------------------------------------

const char* const kSecretarias[] = {"SECRETARIA MUNICIPAL DE FAZENDA E PLANEJAMENTO ORÇAMENTÁRIO",
                                    "SECRETARIA MUNICIPAL DE SAÚDE", "SECRETARIA MUNICIPAL DE EDUCAÇÃO"};

// The box in a window of a clerk's screen, narrower than its names, on a list of secretariats.
class Parecidos : public Lookup {
 protected:
  void SetUp() override {
    Lookup::SetUp();
    if (IsSkipped()) return;
    sql(QStringLiteral("delete from cargo"));
    for (const char* nome : kSecretarias)
      sql(QStringLiteral("insert into cargo (nome) values (:n)"), {{"n", db::Param::text(QString::fromUtf8(nome))}});
    // The base SetUp opened the list on the rows just deleted, so it has to be read again before
    // the box is built.
    reload();
    auto* layout = new QVBoxLayout(&janela);
    // The window owns the box and goes with the fixture object, after TearDown has dropped the
    // list; the box therefore outlives its dataset for a moment.
    combo = new ui::LookupCombo(*list, &janela);
    combo->setFixedWidth(150);
    layout->addWidget(combo);
    janela.show();
    janela.activateWindow();
    // A widget has the keyboard focus only in an active window, so the wait comes before
    // `setFocus()`. A failed assertion here ends SetUp, and the test body does not run.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    combo->setFocus();
    ASSERT_TRUE(combo->hasFocus());
  }
  void TearDown() override {
    // TearDown runs after a skipped SetUp too, when there is no box yet.
    if (combo) combo->hidePopup();
    Lookup::TearDown();
  }
  // Reads the name as UTF-8, as SetUp stored it. Through `codigo`, the two bytes of "Ú" would
  // become two letters and no row would match.
  int codigoDe(const char* nome) {
    return scalar(QStringLiteral("select codigo from cargo where nome=:n"), {{"n", db::Param::text(QString::fromUtf8(nome))}})
        .toInt();
  }

  // Typing is timed by this clock: tests move it forward to make a pause instead of waiting.
  test::FakeClock relogio{QDateTime(QDate(2026, 3, 11), QTime(9, 0))};
  QWidget janela;
  ui::LookupCombo* combo = nullptr;
};

TEST_F(Parecidos, the_tooltip_is_the_whole_name_chosen) {
  ASSERT_EQ(combo->count(), 4);
  EXPECT_TRUE(combo->toolTip().isEmpty()) << "nothing chosen";
  combo->setKey(codigoDe(kSecretarias[0]));
  EXPECT_EQ(combo->toolTip(), QString::fromUtf8(kSecretarias[0]));
  EXPECT_GT(combo->fontMetrics().horizontalAdvance(combo->currentText()), combo->width())
      << "precondition: the box itself cuts the name";
  reload();
  EXPECT_EQ(combo->toolTip(), combo->currentText()) << "after the list is opened again";
  combo->setKey(codigoDe(kSecretarias[1]));
  EXPECT_EQ(combo->toolTip(), QString::fromUtf8(kSecretarias[1]));
  // Delete takes the choice back to blank, and the tooltip has to go with it.
  QTest::keyClick(combo, Qt::Key_Delete);
  EXPECT_TRUE(combo->toolTip().isEmpty());
  // Row 0 is the blank, so row 2 is the second name of the list.
  EXPECT_EQ(combo->model()->data(combo->model()->index(2, 0), Qt::ToolTipRole).toString(),
            QString::fromUtf8(kSecretarias[1]))
      << "each entry of the drop-down too";
}

TEST_F(Parecidos, the_drop_down_is_as_wide_as_the_longest_entry_within_the_screen) {
  combo->showPopup();
  // The top-level window around the list, frame included. The pointer is used again after the
  // drop-down is closed and the list reloaded, so the view has to stay in the same window.
  QWidget* popup = combo->view()->window();
  ASSERT_TRUE(test::waitFor([&] { return popup->isVisible(); }));
  const int longest = combo->view()->fontMetrics().horizontalAdvance(QString::fromUtf8(kSecretarias[0]));
  const QRect area = combo->screen()->availableGeometry();
  ASSERT_LT(longest, area.width()) << "precondition: the name fits the screen";
  // Measured on the viewport, the part where text is drawn; the outer width would also count the
  // frame and any scroll bar.
  EXPECT_GE(combo->view()->viewport()->width(), longest) << "the longest entry whole";
  EXPECT_TRUE(area.contains(popup->frameGeometry())) << "within the screen";
  combo->hidePopup();

  // A name longer than the screen: the drop-down takes the screen's width, no more.
  const QString enorme = QStringLiteral("W").repeated(80);
  sql(QStringLiteral("insert into cargo (nome) values (:n)"), {{"n", db::Param::text(enorme)}});
  reload();
  ASSERT_GT(combo->view()->fontMetrics().horizontalAdvance(enorme), area.width()) << "precondition: wider than the screen";
  combo->showPopup();
  ASSERT_TRUE(test::waitFor([&] { return popup->isVisible(); }));
  EXPECT_LE(popup->frameGeometry().width(), area.width());
  EXPECT_TRUE(area.contains(popup->frameGeometry()));
}

// What typing into the box picks: the text typed whole, blanks and all, at the start of a name,
// or else anywhere in it, letter case and accents aside; nothing found leaves the choice.
struct Digitacao {
  const char* name;
  std::vector<const char*> teclados;  // typed one after the other, each after a pause
  const char* escolhido;              // null: nothing chosen
};
// Found by GoogleTest through the argument's type, it makes a failure show the case's name and not
// the raw bytes of the struct.
void PrintTo(const Digitacao& c, std::ostream* os) { *os << c.name; }

class Digita : public Parecidos, public ::testing::WithParamInterface<Digitacao> {};

TEST_P(Digita, typing_picks_by_the_whole_text) {
  const Digitacao& c = GetParam();
  QSignalSpy escolhas(combo, &ui::LookupCombo::keyPicked);
  for (const char* t : c.teclados) {
    // Before each text, the first included, so every one starts a search of its own: "SAU" after
    // "EDUCA" is looked up alone and finds "SAÚDE".
    relogio.advanceSeconds(5);
    QTest::keyClicks(combo, QString::fromUtf8(t));
  }
  EXPECT_FALSE(combo->view()->isVisible()) << "a blank inside the text opens no drop-down";
  if (!c.escolhido) {
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(escolhas.isEmpty());
    return;
  }
  EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.escolhido));
  // `last()` on an empty list is not allowed, hence the assertion. Only the last signal counts
  // because a choice can be made on the way: the first "S" of "SECRETARIA" already fits all three
  // names.
  ASSERT_FALSE(escolhas.isEmpty());
  EXPECT_EQ(escolhas.last().at(0).toInt(), codigoDe(c.escolhido)) << "the choice reaches the field";
}

// The lambda turns each case's name into the test's suffix, so names have to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Digita,
    ::testing::Values(
        Digitacao{"past_the_shared_start", {"SECRETARIA MUNICIPAL DE S"}, "SECRETARIA MUNICIPAL DE SAÚDE"},
        Digitacao{"past_the_shared_start_to_another", {"SECRETARIA MUNICIPAL DE E"}, "SECRETARIA MUNICIPAL DE EDUCAÇÃO"},
        Digitacao{"letter_case_and_accents_aside", {"secretaria municipal de saude"}, "SECRETARIA MUNICIPAL DE SAÚDE"},
        Digitacao{"a_word_inside_the_name", {"EDUCA"}, "SECRETARIA MUNICIPAL DE EDUCAÇÃO"},
        Digitacao{"words_inside_the_name", {"fazenda e plan"}, "SECRETARIA MUNICIPAL DE FAZENDA E PLANEJAMENTO ORÇAMENTÁRIO"},
        Digitacao{"nothing_found_keeps_the_choice", {"XYZ"}, nullptr},
        Digitacao{"a_pause_starts_a_new_search", {"EDUCA", "SAU"}, "SECRETARIA MUNICIPAL DE SAÚDE"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Parecidos, without_a_pause_the_text_goes_on_and_a_blank_first_opens_the_drop_down) {
  // The clock is not moved between the two texts, so they count as one.
  QTest::keyClicks(combo, QStringLiteral("EDUCA"));
  ASSERT_EQ(combo->currentText(), QString::fromUtf8(kSecretarias[2]));
  QTest::keyClicks(combo, QStringLiteral("SAU"));  // "EDUCASAU": no name holds it
  EXPECT_EQ(combo->currentText(), QString::fromUtf8(kSecretarias[2]));
  relogio.advanceSeconds(5);
  // After the pause no text is under way, so this blank comes first and opens the drop-down;
  // within a text it would be one more character to search for.
  QTest::keyClick(combo, Qt::Key_Space);
  EXPECT_TRUE(test::waitFor([&] { return combo->view()->isVisible(); }));
}

}  // namespace
