#pragma once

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

// The two attempts: 0 lists the names that end with the name text, 1 those that contain it.
constexpr int kTentativasConsulta = 2;

// The name pattern of an attempt. "%" and "_" typed by the user stay wildcards; a backslash is
// matched as itself (LIKE would take it as its escape character, and refuse a text ending with
// one).
QString PadraoNomeConsulta(int tentativa, const QString& nome);

// The statement of one attempt: its first line with the name pattern, a line for each filter
// that holds something, in the order of the page, then the order line. `formataCPF` is asked for
// the CPF box's value whenever the box is not empty, once per attempt built.
TTentativaConsulta TentativaConsulta(int tentativa, const TFiltroConsulta& filtro, const TFormataCPF& formataCPF);

// The search: the first attempt, and the second only when `abre` found no row with the first.
// `abre` runs an attempt and tells whether it returned a row.
void ConsultaServidores(const TFiltroConsulta& filtro, const TFormataCPF& formataCPF,
                        const std::function<bool(const TTentativaConsulta&)>& abre);

}  // namespace velorin::staff
