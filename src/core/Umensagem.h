#pragma once

#include <QDialog>
#include <QString>

class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velorin::core {

// The system's message dialog. The main button's caption chooses its action: "Ok" and
// "Tentar" close the dialog, "Encerrar" ends the program; btEncerrar, shown only beside
// "Tentar", ends the program too. Esc closes without any action, Enter anywhere is the main
// button. There is no close box.
class TfrmMensagem : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmMensagem(QWidget* parent = nullptr);

  // The message as given (lines separated by single carriage returns).
  void setTexto(const QString& texto);
  const QString& texto() const { return m_texto; }

  QLabel* Psuperior;
  QPlainTextEdit* Msg;
  QPushButton* btOk;
  QPushButton* btEncerrar;
  QLabel* PInferior;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormShow();
  bool FormKeyDown(QKeyEvent* key);
  void btOkClick();
  void btEncerrarClick();

  QString m_texto;
};

// Shows the message dialog modally with a title, a text and the main button's caption.
void Mensagem(const QString& titulo, const QString& texto, const QString& botao);

}  // namespace velorin::core
