#pragma once

#include <QString>

#include <vector>

namespace velorin::test {

// A tax number as typed, what the record keeps of it, and the warning the user is to see.
struct CasoCPFCNPJ {
  const char* digitado;
  const char* limpo;
  QString aviso;  // empty: none
};

inline const std::vector<CasoCPFCNPJ>& casosCPFCNPJ() {
  static const std::vector<CasoCPFCNPJ> casos = {
      {"529.982.247-25", "529.982.247-25", {}},
      {"529 982 247 25", "529.982.247-25", {}},
      {"11.222.333/0001-81", "11.222.333/0001-81", {}},
      {"52998224700", "", QStringLiteral("CPF Inválido Por Favor Corrigir")},
      {"11222333000180", "", QStringLiteral("CNPJ Inválido Por Favor Corrigir")},
      {"529982247251", "",
       QStringLiteral("O CPF Tem 11 nº e CNPJ Tem 14 nº.\rInforme o Total de Caracteres Correspondente")},
      {"abc", "", {}},
      {"", "", {}},
  };
  return casos;
}

}  // namespace velorin::test
