/*
 * Turns what the search page holds into a parameterised query on servidores and opens the list
 * with it. ConsultaServidores hands db::openNameSearch a callback that fills the query for the
 * attempt asked for, and TentativaConsulta composes that attempt's lines. Filter values travel
 * only as parameters, and each optional clause is added together with its parameter, so the two
 * cannot drift apart.
 */
#include "staff/consulta/UservidorConsultaRegras.h"

#include "platform/db/dataset.h"

#include <algorithm>
#include <array>

namespace velorin::staff {

namespace {

// The first line of each attempt; "Quadro" tells which attempt produced the list.
const std::array<QString, 2> kPrimeiraLinha{
    QStringLiteral("select codigo,nome,apelido,case WHEN efetivo_simnao='S' THEN 'Efetivo'WHEN efetivo_simnao='N' "
                   "THEN 'Não Efetivo'end AS QUADRO from servidores where nome like :Nome "),
    QStringLiteral("select codigo,nome,apelido,case WHEN efetivo_simnao='S' THEN 'SIM EFETIVO'WHEN "
                   "efetivo_simnao='N' THEN 'NÃO EFETIVO'end AS QUADRO from servidores where nome like :Nome "),
};

QString linhaOrdem(TOrdemConsulta ordem) {
  switch (ordem) {
    case TOrdemConsulta::Codigo:
      return QStringLiteral(" order by codigo");
    case TOrdemConsulta::Nome:
      return QStringLiteral(" order by nome");
    case TOrdemConsulta::Nenhuma:
      break;
  }
  return {};
}

}  // namespace

db::NameSearch BuscaNomeConsulta(const QString& nome) {
  return db::NameSearch(nome, {.endsWithPrefix = QStringLiteral("%%")});
}

TTentativaConsulta TentativaConsulta(db::SearchAttempt tentativa, const TFiltroConsulta& filtro,
                                     const TFormataCPF& formataCPF) {
  // With only matricula "12" filled and the order by name, the lines are the select, " and
  // admatricula =:P2 " and " order by nome", with the parameters Nome and P2.
  TTentativaConsulta t;
  t.sql.append(kPrimeiraLinha.at(tentativa == db::SearchAttempt::EndsWith ? 0 : 1));
  t.parametros.emplace_back(QStringLiteral("Nome"), db::Param::text(BuscaNomeConsulta(filtro.nome).pattern(tentativa)));
  const auto clausula = [&t](const char* linha, const char* parametro, const db::Param& valor) {
    t.sql.append(QString::fromLatin1(linha));
    t.parametros.emplace_back(QString::fromLatin1(parametro), valor);
  };
  // The test is on the typed text, not on the formatted one: when formataCPF returns an empty text
  // the clause still goes in, so a refused number does not widen the search.
  if (!filtro.cpf.isEmpty()) clausula(" and cnpjcpf =:P1 ", "P1", db::Param::text(formataCPF(filtro.cpf)));
  if (!filtro.matricula.isEmpty()) clausula(" and admatricula =:P2 ", "P2", db::Param::text(filtro.matricula));
  if (!filtro.portaria.isEmpty()) clausula(" and adportaria =:P3 ", "P3", db::Param::text(filtro.portaria));
  if (!filtro.contrato.isEmpty()) clausula(" and adcontrato =:P4 ", "P4", db::Param::text(filtro.contrato));
  // An invalid variant and a null one both mean no filter, while a code of 0 would still filter.
  if (filtro.secretaria.isValid() && !filtro.secretaria.isNull())
    clausula(" and idsecr =:P5 ", "P5", db::Param::integer(filtro.secretaria.toLongLong()));
  if (filtro.setor.isValid() && !filtro.setor.isNull())
    clausula(" and idsetor =:P6 ", "P6", db::Param::integer(filtro.setor.toLongLong()));
  t.sql.append(linhaOrdem(filtro.ordem));
  return t;
}

QString AvisoNadaEncontrado(const QString& nome) {
  const QString nada = QStringLiteral("Nenhum servidor encontrado.");
  const bool minusculas = std::any_of(nome.cbegin(), nome.cend(), [](QChar c) { return c.isLower(); });
  return minusculas ? nada + QStringLiteral(" Os nomes são gravados em letras maiúsculas.") : nada;
}

db::SearchAttempt ConsultaServidores(db::Dataset& lista, const TFiltroConsulta& filtro, const TFormataCPF& formataCPF) {
  return db::openNameSearch(lista, BuscaNomeConsulta(filtro.nome),
                            [&](db::Query& q, db::SearchAttempt tentativa, const QString&) {
                              // The pattern offered to the callback is left unnamed, because
                              // TentativaConsulta derives it again from the same
                              // BuscaNomeConsulta.
                              const TTentativaConsulta t = TentativaConsulta(tentativa, filtro, formataCPF);
                              q.setSql(t.sql);
                              for (const auto& [nome, valor] : t.parametros) q.setParam(nome, valor);
                            });
}

}  // namespace velorin::staff
