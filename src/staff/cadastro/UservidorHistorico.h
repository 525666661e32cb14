#pragma once

#include <QVariant>
#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace velorin::db {
class Dataset;
enum class WriteOutcome;
}  // namespace velorin::db

namespace velorin::ui {
class DataSource;
class DatasetGrid;
}  // namespace velorin::ui

namespace velorin::staff {

class TServidorDados;

// The tab "Histórico" of the register page: dated notes on the current servant. A thin bar with
// the button that starts a new note, the list of notes with its context menu, and the note
// panel over the list, whose mode label tells what closing it ("X") writes.
class TAbaHistorico : public QWidget {
  Q_OBJECT
 public:
  explicit TAbaHistorico(TServidorDados& dados, QWidget* parent = nullptr);

  db::Dataset* sqlHistorico;
  ui::DataSource* DsHistorico;

  QWidget* PBarra;
  QToolButton* btNovaNota;
  ui::DatasetGrid* DBGrid3;
  QAction* EditarTexto;
  QAction* ExcluirTexto;
  QFrame* PNotificacao;
  QLabel* lbModo;
  QToolButton* btFecharNota;
  QPlainTextEdit* MemoNota;

  // Runs whenever the tab becomes the one shown: the servant's notes, or "Dados Login" for a
  // record that is not stored.
  void TabHistoricoShow();
  // Hides the note panel (whenever the register page is shown); a note being edited is left
  // unchanged and the list usable again.
  void EscondePainel();

  void btNovaNotaClick();
  void DBGrid3DblClick();
  void EditarTextoClick();
  void ExcluirTextoClick();
  void btFecharNotaClick();

 Q_SIGNALS:
  // The tab cannot be shown for this record: the register page shows "Dados Login" instead.
  void pedeDadosLogin();

 private:
  QWidget* CriaBarra();
  QFrame* CriaPainel();
  void MostraPainel(const QString& modo, const QString& texto);
  // Ends an edit: the list usable again.
  void LiberaLista();
  bool TemNotas() const;
  // Makes the note of that code the selected one; false when the list does not hold it.
  bool LocalizaNota(const QVariant& codigo);
  void NotaGravada();
  void NotaPerdidaResolvida(db::WriteOutcome outcome);

  TServidorDados& m_dados;
  int m_servidor = 0;        // whose notes are listed
  QVariant m_notaEditada;    // the code of the note "Editar" changes
  bool m_notaPerdida = false;  // a note's write lost with the connection, not settled yet
};

}  // namespace velorin::staff
