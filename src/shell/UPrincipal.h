#pragma once

#include "shell/ferramentas.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QMainWindow>
#include <QTimer>

#include <functional>

class QAction;
class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace velorin::shell {

// A button area moved by its own vertical bar over a fixed range (positions 0 to 999), whatever
// the size of its contents.
class TScrollBox : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TScrollBox(QWidget* parent = nullptr);
  static constexpr int Alcance = 1000;
  QWidget* conteudo() const { return m_conteudo; }
  int posicao() const;

 protected:
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* m_conteudo;
};

// The main window: section buttons, the pages of buttons that open every other screen, the
// company and user strip, the status strip with its clock, date line and ticker, and the
// system menu. Closing it ends the program.
class Tfrmprincipal : public QMainWindow {
  Q_OBJECT
 public:
  explicit Tfrmprincipal(QWidget* parent = nullptr);
  ~Tfrmprincipal() override;

  static constexpr int Largura = 908;
  static constexpr int Altura = 587;
  inline static const QString TextoLetreiro = QStringLiteral("Bem Vindo ao Sistema Velorin");

  // Top bar.
  QFrame* PanelSuperior;
  QToolButton* btCadastro;
  QToolButton* btRelatorio;
  QToolButton* btServicos;
  QLabel* lbPosicao;
  QToolButton* btMenu;
  // Company and user strip.
  QFrame* PEmpresa;
  QLabel* Label1;
  QLabel* lbEmpresa;
  QToolButton* btTrocarUsuario;
  QLabel* lbUsuario;
  // Pages.
  QStackedWidget* Page;
  QWidget* Tabcadastro;
  QWidget* TabRelatorio;
  QWidget* TabServico;
  TScrollBox* ScrollBoxCad;
  TScrollBox* ScrollBoxRel;
  TScrollBox* ScrollBoxServico;
  QToolButton* btCadFunc;
  QToolButton* btCadEmpresa;
  QToolButton* btCadSetor;
  QToolButton* btCadCargo;
  QToolButton* btTipoDoc;
  QToolButton* btRelPacientes1;
  QToolButton* btRelAniversariantes;
  QToolButton* btRelFuncionario1;
  QToolButton* btRelDocsVencer;
  QToolButton* btSolicitarSuporte;
  QToolButton* btAuditoria;  // "Auditoria": the audit trail
  // Status strip.
  QLabel* PanelInferior;
  QLabel* lbSemana;
  QFrame* PLetreiro;
  QLabel* lbLetriro;
  QLabel* Image3;
  QLabel* lbRede;
  QLabel* lbIP;
  QLabel* lbData;
  QLabel* lbVencimentos;  // "N documentos vencem em 30 dias"; a click opens the list
  QTimer TimerHora;
  QTimer TimerLetreiro;
  // System menu.
  QMenu* PMenu;
  QAction* btMenuTrocarUser;
  QAction* btUsuarioOnline;
  QAction* btMForcarAtu;
  QAction* MenuItem6;
  QAction* MenuItem8;
  QAction* MenuItem11;
  QAction* MenuItem1;
  QAction* MenuItem9;
  QAction* MenuItem4;
  QAction* MenuItem2;

  // Creates a staff record screen (a window of its own, freed when it closes); "SERVIDOR"
  // opens one per click once it is set.
  std::function<QWidget*()> FabricaServidor;
  // Where the menu tools work: this process and its folders.
  TLocaisFerramentas Locais = TLocaisFerramentas::doProcesso();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  void FormActivate();
  bool FormKeyDown(QKeyEvent* key);
  void TabcadastroShow();
  void TabRelatorioShow();
  void TabServicoShow();
  void btCadastroClick();
  void btRelatorioClick();
  void btServicosMouseEnter();
  void btMenuClick();
  void btTrocarUsuarioClick();
  void btCadFuncClick();
  void btCadEmpresaClick();
  void btCadSetorClick();
  void btCadCargoClick();
  void btTipoDocClick();
  void btRelPacientes1Click();
  void btRelAniversariantesClick();
  void btRelDocsVencerClick();
  void btSolicitarSuporteClick();
  void btAuditoriaClick();
  void TimerHoraTimer();
  void TimerLetreiroTimer();
  void MenuItem6Click();
  void MenuItem4Click();
  void MenuItem2Click();

  void AtivarPagina(QWidget* pagina);
  void PaginaMostrada(int indice);
  void Rolar(int pixels);
  void AniversariantesDoDia();
  void AtualizarRotulos();
  // The status line of the documents about to expire, for a user who may open their list.
  void AtualizarVencimentos();
  bool BaixarSuporte(const QString& programa, const QString& endereco, const QString& resumo, qint64 tamanhoMaximo);
  // Writes a command file with the text built (a path refused by the builder is told to the
  // user and nothing is written) and starts it without waiting.
  void RodarArquivoComandos(const QString& arquivo, const QString& pastaTrabalho,
                            const std::function<QString()>& texto);

  bool m_mostrada = false;
  QDateTime m_vencimentosContados;  // when the status line's count was last read
};

// The main window of the running program (null before its creation and after its end).
extern Tfrmprincipal* frmprincipal;

}  // namespace velorin::shell
