#pragma once

#include "platform/db/value.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velorin::auditoria {

// The kinds of event a clerk may pick in the screen's "Tipo" box: what is stored in `acao`
// and the name shown for it.
struct TipoEvento {
  QString acao;  // empty: every kind
  QString nome;
};
const std::vector<TipoEvento>& TiposEvento();
// The name shown for a stored `acao` (the stored word itself when unknown).
QString NomeAcao(const QString& acao);

// What the screen asks of the trail: a period of days (both included), and optionally one
// servant (the events about them, a list that held them included), one clerk, one kind.
struct FiltroTrilha {
  QDate de{};
  QDate ate{};
  std::optional<qint32> servidor{};
  std::optional<qint32> usuario{};
  QString acao{};
};

// Where a page starts: the last event of the page before it (newest first).
struct InicioPagina {
  qint64 quandoUs = 0;  // its time in microseconds since 1970 (the column quando_us), exact
  qint64 id = 0;
};

inline constexpr int kEventosPorPagina = 100;

struct Consulta {
  QStringList sql;
  QHash<QString, db::Param> params;
};

// One page of events, newest first, read by the trail's index from where the page starts: the
// screen never loads more than a page, however many events the period holds. The changes come
// as one line of text ("campo: antes → depois; …"), a file as its size.
Consulta SqlPaginaTrilha(const FiltroTrilha& filtro, const std::optional<InicioPagina>& depoisDe);

// Everything kept about one servant, as rows (secao, campo, valor) in the order printed: the
// stored fields (no password, the photo by its size only), the filed documents with their place
// in the archive, the notes, the rights and every event about them. :SERVIDOR is the servant.
QStringList SqlRelatorioTitular();

}  // namespace velorin::auditoria
