#pragma once

#include <QString>

#include <stdexcept>

namespace velorin::core {

// A character that should have been a digit.
class ErroConversao : public std::runtime_error {
 public:
  explicit ErroConversao(const QString& texto) : std::runtime_error(texto.toStdString()) {}
};

// Check digits of a CPF (at least 11 characters) and a CNPJ (at least 14). A non-digit among
// the number's own digits throws ErroConversao; a shorter text is not valid.
bool ValidaCPF(const QString& cpf);
bool ValidaCNPJ(const QString& cnpj);

// The punctuated forms NNN.NNN.NNN-NN and NN.NNN.NNN/NNNN-NN.
QString FormatoCPF(const QString& digitos);
QString FormatoCNPJ(const QString& digitos);

// A text of digits checked as a CPF (11) or a CNPJ (14): its punctuated form, or the warning
// the user is to see about it. Both are empty for an empty text and for one with a non-digit
// among its own digits (the callers strip everything but digits: nothing to tell the user).
struct TVerificacaoCPFCNPJ {
  QString formatado{};
  QString aviso{};
};
TVerificacaoCPFCNPJ VerificaCPFCNPJ(const QString& numero);

}  // namespace velorin::core
