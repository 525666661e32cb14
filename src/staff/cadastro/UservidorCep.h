#pragma once

#include "core/configuracao.h"
#include "platform/desktop/ceplookup.h"
#include "staff/cadastro/UservidorCepRegras.h"

#include <QObject>
#include <QString>

#include <functional>

namespace velorin::staff {

class TServidorDados;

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

// One lookup of the register page (Enter in "CEP", the small button beside it): the busy cursor
// while it lives, given back however the lookup ends; the answer fills the street,
// neighbourhood, city and state of the record shown ("Número" stays for the clerk) or shows its
// notice, once no statement is in flight (an answer that comes during a save is applied after
// it, as changes to save). Another record loaded meanwhile gives the answer up.
class TProcuraCep : public QObject {
  Q_OBJECT
 public:
  // The lookup of the typed CEP for the record; null, and nothing happens, when no service is set.
  static TProcuraCep* Inicia(TServidorDados& dados, const QString& digitado, const TOpcoesCep& opcoes,
                             QObject* parent);
  ~TProcuraCep() override;

 private:
  TProcuraCep(TServidorDados& dados, QObject* parent);
  void DevolveCursor();
  void Encerra();
  void CepProcurado(const TRespostaCep& resposta);

  TServidorDados& m_dados;
  bool m_cursor = true;
  bool m_encerrada = false;  // answered or given up: nothing more is done
};

}  // namespace velorin::staff
