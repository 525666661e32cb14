// What the notes tab decides without a window: the statement of a servant's notes and what "X"
// on the note panel writes.
#include "staff/cadastro/UservidorHistoricoRegras.h"

#include <gtest/gtest.h>

namespace {

using namespace velorin;
using staff::TGravacaoNota;

TEST(RegrasHistorico, the_notes_statement_takes_the_servant_by_its_parameter) {
  const staff::TSqlCarga sql = staff::SqlHistorico();
  EXPECT_EQ(sql.sql, QStringLiteral("select * from servidor_historico where idserv=:I"));
  EXPECT_EQ(sql.parametro, QStringLiteral("I"));
}

TEST(RegrasHistorico, what_x_writes_by_mode_and_text) {
  struct Caso {
    QString modo, texto;
    TGravacaoNota esperado;
  };
  const Caso casos[] = {
      {staff::ModoNotaNovo, QStringLiteral("texto"), TGravacaoNota::Insere},
      {staff::ModoNotaNovo, QString(), TGravacaoNota::Nada},
      {staff::ModoNotaNovo, QStringLiteral(" "), TGravacaoNota::Insere},  // only an empty box writes nothing
      {staff::ModoNotaEditar, QStringLiteral("texto"), TGravacaoNota::Altera},
      {staff::ModoNotaEditar, QString(), TGravacaoNota::Nada},
      {staff::ModoNotaVisualizando, QStringLiteral("texto mudado"), TGravacaoNota::Nada},
      {QString(), QStringLiteral("texto"), TGravacaoNota::Nada},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(staff::GravacaoAoFechar(c.modo, c.texto), c.esperado)
        << c.modo.toStdString() << " / \"" << c.texto.toStdString() << '"';
}

}  // namespace
