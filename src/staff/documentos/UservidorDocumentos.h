#pragma once

#include "core/trilha.h"

#include <QColor>
#include <QDate>
#include <QDialog>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QPainter;
class QToolButton;

namespace velorin::db {
class Dataset;
}
namespace velorin::ui {
class DatasetGrid;
class DateBox;
}

namespace velorin::staff {

class TServidorDados;

// The colours of a document's validity in the list: expired, about to expire.
inline const QColor CorVencido(255, 0, 0);
inline const QColor CorAVencer(255, 191, 0);

// "Alterar Validade": the day a filed document stops being valid, or none. "Salvar" hands the
// day to `grava` and closes once it is stored; a failure keeps the dialog open with what was typed.
class TfrmValidade : public QDialog {
  Q_OBJECT
 public:
  TfrmValidade(const QDate& validade, std::function<void(const QDate&)> grava, QWidget* parent = nullptr);
  ui::DateBox* EditValidade;
  QPushButton* btSalvar;
  QPushButton* btCancelar;
};

// The documents page of the staff record screen: the current servant's filed documents (PDF files
// with the place of the paper in the archive), listed, searched by type name, attached, opened,
// exported, printed and deleted. Reached only for a stored servant.
class TPaginaDocs : public QWidget {
  Q_OBJECT
 public:
  explicit TPaginaDocs(TServidorDados& dados, QWidget* parent = nullptr);
  ~TPaginaDocs() override;

  // Documents from this size on show their progress as they are written to a file, and the user
  // may stop them. A file attached shows its progress at any size.
  static constexpr qint64 kDocumentoGrande = qint64(16) << 20;

  QLabel* lbTitulo;       // "Lista de Documentos"
  QLabel* lbServidor;     // whose documents: code and name, in the header line
  QLineEdit* btEditNome;  // the search box, its button inside its right end
  QAction* acPesquisar;   // that button
  QPushButton* btNovoDoc;
  db::Dataset* sqlcondoc;      // the list, never the files
  db::Dataset* sqlDocumentos;  // one document, or the new one being attached
  ui::DatasetGrid* DBGrid2;
  QMenu* PopupDocs;
  QAction* mnVisualizar;
  QAction* mnExportar;
  QAction* mnImprimir;
  QAction* mnAlterarValidade;
  QAction* mnExcluir;
  QAction* mnExportarLista;  // the list itself, as a spreadsheet
  QLabel* lbLegenda;         // the colours of the "Validade" column
  QFrame* PanelAdDocs;  // "Novo Documento"
  QToolButton* btFecharPanel;
  QLineEdit* EditCorredor;
  QLineEdit* EditPasta;
  QLineEdit* EditPrateleira;
  ui::DateBox* EditValidade;
  QPushButton* btAnexar;

  // Runs whenever the page becomes the one shown.
  void TabDocsShow();
  // The current servant's documents whose type name fits the filter.
  void ListaDocumentos(const QString& filtro);
  // A file chosen and stored as a document of the type picked last; true when it was stored.
  bool AnexaDocumento();

  void btPesquisarClick();
  void btNovoDocClick();
  void btFecharPanelClick();
  void btAnexarClick();
  void VisualizarViaWindowsClick();
  void ExportarDocumentoClick();
  // The read of the document LeSelecionado read, in the audit trail.
  void RegistraDocumento(core::Leitura tipo);
  void ImprimirDocumentoClick();
  void AlterarValidadeClick();
  void ExcluirDocumentoClick();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QFrame* CriaPainelNovo();
  void CentraPainel();
  void MostraServidor();
  // The "Validade" cell: the day on the colour of where the document stands today.
  void DesenhaValidade(QPainter& p, const QRect& area);
  // The `idgeral` of the list's current row; 0 when the list has none.
  int DocumentoSelecionado() const;
  // The selected document read whole into sqlDocumentos; false, after telling the user, when no
  // document is selected or it is not there any more.
  bool LeSelecionado();
  // sqlDocumentos's file written whole to `caminho` (the work file when empty); the path written,
  // or an empty text when the user stopped it or the document is not there any more.
  QString GravaArquivo(const QString& titulo, const QString& caminho = {});

  TServidorDados& m_dados;
  int m_documentoLido = 0;  // the `idgeral` LeSelecionado read last
  QString m_nomeProposto = QStringLiteral("Documento");
  QString m_pastaExportacao;
  QHash<int, QDate> m_validades;  // `idgeral` → `validade` of the documents listed
  // The validity of the list's row (null when it has none), as the cell draws and the export writes it.
  QVariant ValidadeDaLinha(int linha) const;
  QString m_servidor;             // the header line's text, whole
};

}  // namespace velorin::staff
