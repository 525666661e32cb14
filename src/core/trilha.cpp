/*
 * Records in the database's audit trail what personal data was read, and supplies the identity
 * that write transactions announce. Both paths take the user and workstation from IdentidadeAtual
 * and set them as transaction-local settings. RegistraLista turns a dataset into a row count and a
 * list of servant codes and passes them to RegistraLeitura, which sends one statement. An
 * uninstalled trail is tolerated there with a warning, while other database errors reach the
 * caller.
 */
#include "core/trilha.h"

#include "core/Udmdados.h"
#include "core/sessao.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"
#include "platform/db/session.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>
#include <QStringList>
#include <QSysInfo>

#include <algorithm>

namespace velorin::core {

namespace {

Q_LOGGING_CATEGORY(lcTrilha, "velorin.trilha")

// The identity is set for this statement's transaction alone, before the function reads it: a
// pooled connection carries nothing of it to the next client.
const QString kSqlLeitura = QStringLiteral(
    "with identidade as materialized (\n"
    "  select set_config('velorin.usuario', :USUARIO, true), set_config('velorin.estacao', :ESTACAO, true))\n"
    "select auditoria.registra_leitura(:TIPO, :SERVIDOR::integer, :DOCUMENTO::integer, :DETALHES::jsonb,"
    " :SERVIDORES::integer[])\n"
    "from identidade");

// An absent code travels as NULL; sending 0 would name a servant or document that was not given.
db::Param inteiro(const std::optional<qint32>& v) { return v ? db::Param::integer(*v) : db::Param::null(); }

}  // namespace

Identidade IdentidadeAtual() {
  Identidade id;
  // Without a login, or with a code of 0 or less, usuario stays a null string.
  if (DadosUsuario.Logado && DadosUsuario.Codigo > 0) id.usuario = QString::number(DadosUsuario.Codigo);
  id.estacao = QSysInfo::machineHostName().left(100);
  return id;
}

std::vector<db::Session::Statement> PrefixoIdentidade() {
  const Identidade id = IdentidadeAtual();
  // The final true limits each setting to the current transaction, so this statement has effect
  // only when sent inside the transaction of the write it precedes.
  return {{QStringLiteral("select set_config('velorin.usuario', $1, true), set_config('velorin.estacao', $2, true)"),
           {db::Param::text(id.usuario), db::Param::text(id.estacao)}}};
}

QString NomeLeitura(Leitura tipo) {
  switch (tipo) {
    case Leitura::RegistroAberto: return QStringLiteral("registro_aberto");
    case Leitura::FichaImpressa: return QStringLiteral("ficha_impressa");
    case Leitura::DocumentoVisualizado: return QStringLiteral("documento_visualizado");
    case Leitura::DocumentoExportado: return QStringLiteral("documento_exportado");
    case Leitura::DocumentoImpresso: return QStringLiteral("documento_impresso");
    case Leitura::RelatorioImpresso: return QStringLiteral("relatorio_impresso");
    case Leitura::RelatorioExportado: return QStringLiteral("relatorio_exportado");
  }
  // Reached only by a value outside the enumeration, since each enumerator returns above.
  return {};
}

void RegistraLeitura(db::Session& sessao, Leitura tipo, const DadosLeitura& dados) {
  const Identidade id = IdentidadeAtual();
  QStringList servidores;
  servidores.reserve(dados.servidores.size());
  for (qint32 s : dados.servidores) servidores.append(QString::number(s));
  try {
    // The codes travel as a PostgreSQL array literal: 3 and 7 become {3,7}, which the statement
    // casts to integer[]. Empty details and an empty list go as NULL.
    sessao.exec(kSqlLeitura,
                {{QStringLiteral("USUARIO"), db::Param::text(id.usuario)},
                 {QStringLiteral("ESTACAO"), db::Param::text(id.estacao)},
                 {QStringLiteral("TIPO"), db::Param::text(NomeLeitura(tipo))},
                 {QStringLiteral("SERVIDOR"), inteiro(dados.servidor)},
                 {QStringLiteral("DOCUMENTO"), inteiro(dados.documento)},
                 {QStringLiteral("DETALHES"),
                  dados.detalhes.isEmpty()
                      ? db::Param::null()
                      : db::Param::text(QString::fromUtf8(QJsonDocument(dados.detalhes).toJson(QJsonDocument::Compact)))},
                 {QStringLiteral("SERVIDORES"),
                  dados.servidores.isEmpty() ? db::Param::null()
                                             : db::Param::text(u'{' + servidores.join(u',') + u'}')}});
  } catch (const db::DbError& e) {
    // 3F000: no schema auditoria; 42883: no such function — a trail not installed.
    if (e.sqlState() != QLatin1String("3F000") && e.sqlState() != QLatin1String("42883")) throw;
    // Warned once per process, since each later read would meet the same error.
    static bool avisado = false;
    if (!avisado) qCWarning(lcTrilha) << "o banco de dados não tem a trilha de auditoria; leituras não registradas";
    avisado = true;
  }
}

void RegistraLeitura(Leitura tipo, const DadosLeitura& dados) { RegistraLeitura(Dmdados->DataBase, tipo, dados); }

void RegistraLista(Leitura tipo, const QString& lista, const db::Dataset& linhas, const QJsonObject& filtros,
                   const QString& campoServidor) {
  DadosLeitura dados;
  dados.detalhes.insert(QStringLiteral("lista"), lista);
  if (!filtros.isEmpty()) dados.detalhes.insert(QStringLiteral("filtros"), filtros);
  // A closed dataset counts as 0 rows, and the event is still recorded.
  const int n = linhas.isOpen() ? linhas.rowCount() : 0;
  dados.detalhes.insert(QStringLiteral("linhas"), n);
  if (n > 0 && linhas.hasField(campoServidor)) {
    const db::Dataset::Column codigos = linhas.column(campoServidor);
    // The set drops repeated servants and sorting makes the order stable: codes 7, 3, NULL, 7 give
    // "linhas" 4 and servidores 3, 7.
    QSet<qint32> vistos;
    for (int r = 0; r < n; ++r)
      if (!codigos.isNull(r)) vistos.insert(static_cast<qint32>(codigos.integer(r)));
    dados.servidores = QList<qint32>(vistos.cbegin(), vistos.cend());
    std::sort(dados.servidores.begin(), dados.servidores.end());
  }
  RegistraLeitura(Dmdados->DataBase, tipo, dados);
}

}  // namespace velorin::core
