#pragma once

#include "platform/db/namesearch.h"
#include "platform/db/value.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

namespace velorin::staff {

// "Ordenar" on the search page; none while neither button is checked.
enum class TOrdemConsulta { Nenhuma, Codigo, Nome };

// What the search page's boxes hold when a search runs.
struct TFiltroConsulta {
  QString nome{};
  TOrdemConsulta ordem = TOrdemConsulta::Codigo;
  QString cpf{};  // as typed, punctuation and all
  QString matricula{};
  QString portaria{};
  QString contrato{};
  QVariant secretaria{};  // the chosen secretariat's codigo; null when none is chosen
  QVariant setor{};       // the same for the sector
};

// One attempt of the search: the statement's lines and the value of each parameter.
struct TTentativaConsulta {
  QStringList sql{};
  std::vector<std::pair<QString, db::Param>> parametros{};
};

// The typed tax number as the search compares it: punctuated, or an empty text after the user
// was told what is wrong with it (the page passes ConfereCPFCNPJ).
using TFormataCPF = std::function<QString(const QString& digitado)>;

// The name search of the page: the first attempt lists the names that end with the name text
// ("%%" before it), the second those that contain it. "%" and "_" typed stay wildcards; a
// backslash is matched as itself.
db::NameSearch BuscaNomeConsulta(const QString& nome);

// The statement of one attempt: its first line with the name pattern, a line for each filter
// that holds something, in the order of the page, then the order line. `formataCPF` is asked for
// the CPF box's value whenever the box is not empty, once per attempt built.
TTentativaConsulta TentativaConsulta(db::SearchAttempt tentativa, const TFiltroConsulta& filtro,
                                     const TFormataCPF& formataCPF);

// Opens the page's list on the search: the first attempt, and the second only when the first
// found no row. A failure leaves the list closed. The attempt whose rows are listed.
db::SearchAttempt ConsultaServidores(db::Dataset& lista, const TFiltroConsulta& filtro, const TFormataCPF& formataCPF);

// What the page says under the list when both attempts found nothing; names are stored in
// capitals, so a name typed with lower-case letters is told so.
QString AvisoNadaEncontrado(const QString& nome);

}  // namespace velorin::staff
