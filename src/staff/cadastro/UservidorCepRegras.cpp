/*
 * Holds the columns a postal address fills and turns five raw texts into the values to store.
 * Everything works by position: text 0 belongs to cep and text 4 to uf, so a change of order in
 * CamposCep() must be made in ValoresDosCampos and its callers too.
 */
#include "staff/cadastro/UservidorCepRegras.h"

#include "staff/UservidorDadosRegras.h"

namespace velorin::staff {

// The 9 characters of cep are exactly those of 00000-000: eight digits and the dash.
const std::array<TCampoCep, 5>& CamposCep() {
  static const std::array<TCampoCep, 5> campos = {{{QStringLiteral("cep"), 9},
                                                   {QStringLiteral("endereco"), 150},
                                                   {QStringLiteral("bairro"), 50},
                                                   {QStringLiteral("cidade"), 50},
                                                   {QStringLiteral("uf"), 2}}};
  return campos;
}

const QStringList& ListaUF() {
  static const QStringList ufs = {
      QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AP"), QStringLiteral("AM"), QStringLiteral("BA"),
      QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"), QStringLiteral("GO"), QStringLiteral("MA"),
      QStringLiteral("MT"), QStringLiteral("MS"), QStringLiteral("MG"), QStringLiteral("PA"), QStringLiteral("PB"),
      QStringLiteral("PR"), QStringLiteral("PE"), QStringLiteral("PI"), QStringLiteral("RJ"), QStringLiteral("RN"),
      QStringLiteral("RS"), QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("SC"), QStringLiteral("SP"),
      QStringLiteral("SE"), QStringLiteral("TO")};
  return ufs;
}

// For example "12345-678", "Rua A", "", "Cidade B" and " sp " give four values: bairro is left out
// and uf becomes "SP".
QList<TValorCep> ValoresDosCampos(const std::array<QString, 5>& textos) {
  std::array<QString, 5> t = textos;
  const QString uf = t[4].trimmed().toUpper();
  t[4] = ListaUF().contains(uf) ? uf : QString();
  QList<TValorCep> valores;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // Trimmed after the cut, so a cut that ends on a blank leaves none behind.
    const QString valor = CaracteresDoBanco(t[i], CamposCep()[i].tamanho).trimmed();
    if (!valor.isEmpty()) valores.append({CamposCep()[i].coluna, valor});
  }
  return valores;
}

}  // namespace velorin::staff
