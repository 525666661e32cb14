/*
 * Checks and formats CPF and CNPJ numbers. Both kinds share the template confere, which computes
 * two check digits from the leading digits and compares them with the two characters that follow;
 * only length and weights differ. VerificaCPFCNPJ picks the kind by length and returns a formatted
 * number, a warning, or neither.
 */
#include "core/cpfcnpj.h"

#include <algorithm>
#include <array>

namespace velorin::core {

namespace {

int digito(QChar c) {
  // Only ASCII digits pass, since the subtraction below relies on their codes being consecutive.
  if (c < QLatin1Char('0') || c > QLatin1Char('9'))
    throw ErroConversao(QStringLiteral("\"%1\" não é um número inteiro válido").arg(c));
  return c.unicode() - '0';
}

// Weighted sum modulo 11: 11 − r, or 0 when that is 10 or 11.
template <std::size_t N>
int digitoVerificador(const std::array<int, N>& digitos, const std::array<int, N>& pesos) {
  int soma = 0;
  for (std::size_t i = 0; i < N; ++i) soma += digitos[i] * pesos[i];
  // For 111444777 with weights 10 to 2 the sum is 162, the remainder 8 and the digit 3. The second
  // pass appends that 3, sums 204 and gives 5, so 11144477735 is valid.
  const int d = 11 - soma % 11;
  return d >= 10 ? 0 : d;
}

// True when the two characters after the first N are the number's check digits.
template <std::size_t N>
bool confere(const QString& numero, const std::array<int, N>& pesos1, const std::array<int, N + 1>& pesos2) {
  // Guards the indexing below; characters beyond N + 2 are not looked at.
  if (numero.size() < static_cast<qsizetype>(N + 2)) return false;
  std::array<int, N> base{};
  for (std::size_t i = 0; i < N; ++i) base[i] = digito(numero.at(static_cast<qsizetype>(i)));
  const int d1 = digitoVerificador(base, pesos1);
  std::array<int, N + 1> comPrimeiro{};
  std::copy(base.begin(), base.end(), comPrimeiro.begin());
  comPrimeiro[N] = d1;
  const int d2 = digitoVerificador(comPrimeiro, pesos2);
  return numero.mid(static_cast<qsizetype>(N), 2) == QString::number(d1) + QString::number(d2);
}

}  // namespace

bool ValidaCPF(const QString& cpf) {
  return confere<9>(cpf, {10, 9, 8, 7, 6, 5, 4, 3, 2}, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2});
}

bool ValidaCNPJ(const QString& cnpj) {
  return confere<12>(cnpj, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
}

QString FormatoCPF(const QString& d) {
  return d.mid(0, 3) + QLatin1Char('.') + d.mid(3, 3) + QLatin1Char('.') + d.mid(6, 3) + QLatin1Char('-') + d.mid(9, 2);
}

QString FormatoCNPJ(const QString& d) {
  return d.mid(0, 2) + QLatin1Char('.') + d.mid(2, 3) + QLatin1Char('.') + d.mid(5, 3) + QLatin1Char('/') +
         d.mid(8, 4) + QLatin1Char('-') + d.mid(12, 2);
}

TVerificacaoCPFCNPJ VerificaCPFCNPJ(const QString& numero) {
  if (numero.isEmpty()) return {};
  if (numero.size() == 14 || numero.size() == 11) {
    const bool cnpj = numero.size() == 14;
    bool valido = false;
    try {
      valido = cnpj ? ValidaCNPJ(numero) : ValidaCPF(numero);
    } catch (const ErroConversao&) {
      // A non-digit among the leading digits yields neither text nor warning: "111.444.777-35" has
      // 14 characters, is tried as a CNPJ and ends here.
      return {};
    }
    if (valido) return {.formatado = cnpj ? FormatoCNPJ(numero) : FormatoCPF(numero)};
    return {.aviso = cnpj ? QStringLiteral("CNPJ Inválido Por Favor Corrigir")
                          : QStringLiteral("CPF Inválido Por Favor Corrigir")};
  }
  return {.aviso = QStringLiteral("O CPF Tem 11 nº e CNPJ Tem 14 nº.\rInforme o Total de Caracteres Correspondente")};
}

}  // namespace velorin::core
