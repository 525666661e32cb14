#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace velorin::staff {

// A column of the staff record that the CEP lookup fills, with its length in characters.
struct TCampoCep {
  QString coluna;
  int tamanho;
};
// cep, endereco, bairro, cidade, uf, in the order of the form.
const std::array<TCampoCep, 5>& CamposCep();

// The 27 entries of the "UF" box, in its order.
const QStringList& ListaUF();

struct TValorCep {
  QString coluna;
  QString valor;
  bool operator==(const TValorCep&) const = default;
};

// What a lookup gives the record: the values to set, or the one notice to show.
struct TRespostaCep {
  QList<TValorCep> valores{};  // in the order of CamposCep(); empty on failure
  QString aviso{};             // empty on success
  bool sucesso() const { return aviso.isEmpty(); }
};

// The values of the texts an address gives, in the order of CamposCep(): each cut to its column
// (blanks at either end dropped), a text left empty giving no value; a UF that is not one of the
// 27 is left out.
QList<TValorCep> ValoresDosCampos(const std::array<QString, 5>& textos);

}  // namespace velorin::staff
