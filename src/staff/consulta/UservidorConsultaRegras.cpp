#include "staff/consulta/UservidorConsultaRegras.h"

#include <array>

namespace velorin::staff {

namespace {

// The first line of each attempt; "Quadro" tells which attempt produced the list.
const std::array<QString, kTentativasConsulta> kPrimeiraLinha{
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

QString PadraoNomeConsulta(int tentativa, const QString& nome) {
  QString texto = nome;
  texto.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  return tentativa == 0 ? QStringLiteral("%%") + texto : QLatin1Char('%') + texto + QLatin1Char('%');
}

TTentativaConsulta TentativaConsulta(int tentativa, const TFiltroConsulta& filtro, const TFormataCPF& formataCPF) {
  TTentativaConsulta t;
  t.sql.append(kPrimeiraLinha.at(static_cast<size_t>(tentativa)));
  t.parametros.emplace_back(QStringLiteral("Nome"), db::Param::text(PadraoNomeConsulta(tentativa, filtro.nome)));
  const auto clausula = [&t](const char* linha, const char* parametro, const db::Param& valor) {
    t.sql.append(QString::fromLatin1(linha));
    t.parametros.emplace_back(QString::fromLatin1(parametro), valor);
  };
  if (!filtro.cpf.isEmpty()) clausula(" and cnpjcpf =:P1 ", "P1", db::Param::text(formataCPF(filtro.cpf)));
  if (!filtro.matricula.isEmpty()) clausula(" and admatricula =:P2 ", "P2", db::Param::text(filtro.matricula));
  if (!filtro.portaria.isEmpty()) clausula(" and adportaria =:P3 ", "P3", db::Param::text(filtro.portaria));
  if (!filtro.contrato.isEmpty()) clausula(" and adcontrato =:P4 ", "P4", db::Param::text(filtro.contrato));
  if (filtro.secretaria.isValid() && !filtro.secretaria.isNull())
    clausula(" and idsecr =:P5 ", "P5", db::Param::integer(filtro.secretaria.toLongLong()));
  if (filtro.setor.isValid() && !filtro.setor.isNull())
    clausula(" and idsetor =:P6 ", "P6", db::Param::integer(filtro.setor.toLongLong()));
  t.sql.append(linhaOrdem(filtro.ordem));
  return t;
}

void ConsultaServidores(const TFiltroConsulta& filtro, const TFormataCPF& formataCPF,
                        const std::function<bool(const TTentativaConsulta&)>& abre) {
  for (int tentativa = 0; tentativa < kTentativasConsulta; ++tentativa)
    if (abre(TentativaConsulta(tentativa, filtro, formataCPF))) return;
}

}  // namespace velorin::staff
