#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace velorin::core {

// What a failed test connection's MariaDB error number means, as one Portuguese sentence.
QString MotivoFalhaConexao(unsigned codigo);

// The connection settings dialog: shows and edits the MariaDB server of Conexao.ini, tests a
// connection with the values typed, and saves them (which ends the program).
class TfrmConfigServidor : public QDialog {
  Q_OBJECT
 public:
  struct Opcoes {
    QString arquivo;                     // empty: Conexao.ini beside the executable
    std::optional<QString> senhaPadrao;  // empty: [Conexao] SenhaPadrao of Velorin.ini
  };
  explicit TfrmConfigServidor(QWidget* parent = nullptr);
  explicit TfrmConfigServidor(Opcoes opcoes, QWidget* parent = nullptr);

  const QString& arquivo() const { return m_arquivo; }

  QLabel* PTopo;
  QLineEdit* EditServidor;
  QLineEdit* EditPorta;
  QLineEdit* EditDatabase;
  QLineEdit* EditUser;
  QLineEdit* EditSenha;
  QToolButton* btTestar;
  QPushButton* btSalvar;
  QLabel* PRodape;

  // How long the test connection may take to answer.
  static constexpr unsigned LimiteTesteSegundos = 5;

 private:
  void FormCreate(const std::optional<QString>& senhaPadrao);
  void btTestarClick();
  void btSalvarClick();

  QString m_arquivo;
};

}  // namespace velorin::core
