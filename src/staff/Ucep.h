#pragma once

#include "core/Uconfiguracao.h"
#include "platform/desktop/ceplookup.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QObject;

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

// The values a found address puts into the record: the CEP as 00000-000, then each text the
// service filled (a box it leaves empty stays as it was), cut to its column; a UF that is not
// one of the 27 is left out.
QList<TValorCep> ValoresDoEndereco(const desktop::CepAddress& endereco);
// A lookup's result as the record takes it: the values, or the notice of what went wrong.
TRespostaCep RespostaDoCep(const desktop::CepResult& resultado);

struct TOpcoesCep {
  QString arquivoConfiguracao = core::ConfVelorin::caminhoPadrao();
  int limiteMs = 5000;  // the whole lookup, before the user is told the service did not answer
};

// Looks the typed CEP up at the service of [CEP] Endereco in Velorin.ini, without blocking the
// window. Returns false, and nothing happens, when the setting is empty or a lookup started for
// `dono` is still running. Otherwise `aoConcluir` is called once, later, with the values or the
// notice; not at all when `dono` is destroyed first. Throws ErroConfiguracao for a damaged
// Velorin.ini.
bool ProcurarCep(const QString& digitado, QObject* dono, std::function<void(const TRespostaCep&)> aoConcluir,
                 const TOpcoesCep& opcoes = {});

}  // namespace velorin::staff
