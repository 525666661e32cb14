// The pick list over a list dataset as the staff screens reload it (close and open): the same rows
// keep the entries as they are, other rows replace them at once, and a key finds its row whatever
// the order of the list.
#include "platform/db/dataset.h"
#include "platform/ui/lookupcombo.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using namespace velorin;

// The entries a box offers, as "code:name", the blank first one as ":".
QStringList entries(const ui::LookupCombo& combo) {
  QStringList out;
  for (int i = 0; i < combo.count(); ++i)
    out << combo.itemData(i).toString() + QLatin1Char(':') + combo.itemText(i);
  return out;
}

class Lookup : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    for (const char* nome : {"Motorista", "Vigia", "Contador"})
      sql(QStringLiteral("insert into cargo (nome) values (:n)"), {{"n", db::Param::text(QString::fromLatin1(nome))}});
    list = std::make_unique<db::Dataset>(*session);
    list->setSql(QStringLiteral("select codigo,nome from cargo order by codigo"));
    list->open();
  }
  void TearDown() override {
    list.reset();
    DbTest::TearDown();
  }
  void reload() {
    list->close();
    list->open();
  }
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sql(QString::fromUtf8(c.change));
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
    values.setSql(QStringLiteral("select * from (values %1) as v(codigo, nome)").arg(QString::fromUtf8(c.rows)));
    values.open();
    ui::LookupCombo combo(values);
    EXPECT_EQ(combo.count(), values.rowCount() + 1);
    for (const auto& [key, name] : c.shown) {
      combo.setKey(key);
      EXPECT_EQ(combo.currentText(), name) << key.toString().toStdString();
      EXPECT_EQ(combo.key().isNull(), name.isEmpty());
    }
  }
}

}  // namespace
