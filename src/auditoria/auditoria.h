#pragma once

#include "auditoria/trilharegras.h"
#include "platform/db/dataset.h"
#include "platform/files/folders.h"
#include "platform/ui/datasetmodel.h"
#include "reports/impressao.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace velorin::ui {
class DateBox;
}

namespace velorin::auditoria {

// The screen name of the audit trail in `acessos`.
inline const QString TelaAuditoria = QStringLiteral("frmAuditoria");

// "Auditoria": who read and who changed what, over a period, filtered by servant, clerk and
// kind, newest first, one page of events at a time; and "Relatório do Titular" for one servant.
// Created by the main window for one opening.
class TfrmAuditoria : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAuditoria(QWidget* parent = nullptr, const QString& pastaPrograma = files::programFolder());
  ~TfrmAuditoria() override;

  ui::DateBox* DataInicial = nullptr;
  ui::DateBox* DataFinal = nullptr;
  QLineEdit* edServidor = nullptr;  // a servant's code: the events about them
  QLineEdit* edUsuario = nullptr;   // a clerk's code: the events by them
  QComboBox* cbTipo = nullptr;
  QPushButton* btBuscar = nullptr;     // "Buscar": the first page
  QPushButton* btAnteriores = nullptr; // "Mais Recentes": the page before
  QPushButton* btProximos = nullptr;   // "Mais Antigos": the page after
  QPushButton* btTitular = nullptr;    // "Relatório do Titular"
  QLabel* lbPagina = nullptr;
  ui::DatasetGrid* DBGrid1 = nullptr;

  db::Dataset sqlTrilha;
  db::Dataset sqlTitular;
  reports::TImpressao Impressao;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool FormKeyDown(QKeyEvent* event);
  // The filter as typed; empty (after saying what is wrong) when it cannot be searched.
  std::optional<FiltroTrilha> filtro(bool servidorObrigatorio);
  void abrePagina(const std::optional<InicioPagina>& inicio);
  void btBuscarClick();
  void btProximosClick();
  void btAnterioresClick();
  void btTitularClick();

  FiltroTrilha m_filtro;
  // Where each page shown so far started (the first: none), to go back without an offset.
  std::vector<std::optional<InicioPagina>> m_paginas;
};

}  // namespace velorin::auditoria
