#pragma once

#include "platform/db/session.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace velorin::db {
class Dataset;
}

namespace velorin::core {

// Who the server's audit trail names for what this program does: the logged clerk's code
// (empty before a login: "sem usuário") and the workstation.
struct Identidade {
  QString usuario;
  QString estacao;
};
Identidade IdentidadeAtual();

// What every write transaction of the program's session sends first, in the round trip that
// opens it: the identity, set for that transaction alone, so that a pooled connection carries
// nothing of it to the next clerk.
std::vector<db::Session::Statement> PrefixoIdentidade();

// What a clerk read of the servants' personal data, which no trigger sees.
enum class Leitura {
  RegistroAberto,        // a staff record opened
  FichaImpressa,         // the registration sheet previewed or printed
  DocumentoVisualizado,  // a filed PDF opened
  DocumentoExportado,    // a filed PDF saved to a file
  DocumentoImpresso,     // a filed PDF printed
  RelatorioImpresso,     // a list of servants previewed or printed
  RelatorioExportado,    // a list of servants written as a spreadsheet
};
QString NomeLeitura(Leitura tipo);

struct DadosLeitura {
  std::optional<qint32> servidor{};  // the servant read (the document's owner is found by the server)
  std::optional<qint32> documento{};
  QJsonObject detalhes{};          // e.g. the report's filters and row count
  QList<qint32> servidores{};      // every servant a list held
};

// The one place that records a read: an event in the trail, named with IdentidadeAtual, in a
// transaction of its own. A database whose trail is not installed (an older one not yet
// upgraded) records nothing and works as before; any other failure is thrown (DbError), so that
// what was to be shown is not shown unrecorded.
void RegistraLeitura(db::Session& sessao, Leitura tipo, const DadosLeitura& dados);
// The same on the program's session.
void RegistraLeitura(Leitura tipo, const DadosLeitura& dados);

// A list of servants printed or exported: the list's name, its filters and row count as the
// details, and every servant it holds (the codes of the field `campoServidor`).
void RegistraLista(Leitura tipo, const QString& lista, const db::Dataset& linhas, const QJsonObject& filtros = {},
                   const QString& campoServidor = QStringLiteral("codigo"));

}  // namespace velorin::core
