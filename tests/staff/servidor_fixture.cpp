/*
 * Drives the staff record screen as a user would, with simulated clicks and keys, and reads stored
 * rows straight from the test database. SetUp stores a user and logs it in; a test then grants
 * rights with conceder and opens the screen with abrir, which fills frm. The helpers that look up
 * controls go through frm, so they need an open screen. A key sent with tecla goes to whatever
 * holds the focus, while digitar finds a column's box, shows its tab and types there.
 */
#include "servidor_fixture.h"

#include "platform/ui/fieldform.h"
#include "platform/ui/tabpages.h"
#include "staff/cadastro/UservidorLogin.h"
#include "support/modal_helper.h"
#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace velorin::test {

void ServidorTest::SetUp() {
  ModulesTest::SetUp();
  // The base set-up may have skipped or failed; going on would store a user and log in without
  // what it prepares.
  if (IsSkipped() || HasFatalFailure()) return;
  usuario = novoUsuario(QStringLiteral("Atendente"));
  sessao.logIn(usuario, QStringLiteral("ATENDENTE"));
  sessao.serverDate(kDataServidor);
}

void ServidorTest::TearDown() {
  // The screen is destroyed first, while what the base class tears down still exists.
  frm.reset();
  ModulesTest::TearDown();
}

const QStringList& ServidorTest::todas() {
  static const QStringList acoes{core::Acao::Abrir,    core::Acao::Novo,     core::Acao::Alterar,
                                 core::Acao::Excluir,  core::Acao::Consulta, core::Acao::Permissoes};
  return acoes;
}

void ServidorTest::conceder(const QStringList& acoes) { conceder(usuario, QStringLiteral("frmServidor"), acoes); }

namespace {

// The offscreen platform activates a window a moment after it is asked to.
bool ativar(QWidget* janela) {
  if (QApplication::activeWindow() == janela) return true;
  janela->activateWindow();
  return waitFor([janela] { return QApplication::activeWindow() == janela; });
}

}  // namespace

std::unique_ptr<staff::TfrmServidor> ServidorTest::novaTela() {
  auto tela = std::make_unique<staff::TfrmServidor>();
  tela->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
  EXPECT_TRUE(ativar(tela.get()));
  return tela;
}

void ServidorTest::abrir() { frm = novaTela(); }

QWidget* ServidorTest::controle(const QString& coluna) const {
  // The register page is asked first, so it wins if both forms hold the column; null means neither
  // does.
  if (QWidget* w = cad()->Campos->control(coluna)) return w;
  return cad()->TabLogin->Campos->control(coluna);
}

QLineEdit* ServidorTest::caixa(const QString& coluna) const {
  QWidget* w = controle(coluna);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
  // lineEdit() is null for a combo that can't be edited, and digitar then clicks the combo itself.
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->lineEdit();
  return nullptr;
}

void ServidorTest::tecla(int key, Qt::KeyboardModifiers mods) {
  if (frm) {
    ASSERT_TRUE(ativar(frm.get()));
  }
  QWidget* w = QApplication::focusWidget();
  ASSERT_NE(w, nullptr) << "no control has the focus";
  QTest::keyClick(w, static_cast<Qt::Key>(key), mods);
}

void ServidorTest::clicar(QAbstractButton* b) {
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->text().toStdString();
  QTest::mouseClick(b, Qt::LeftButton);
}

void ServidorTest::mostrarAba(QWidget* control) {
  ui::TabPages* abas = cad()->PageDados;
  for (int i = 0; i < abas->count(); ++i) {
    if (abas->widget(i)->isAncestorOf(control) && abas->currentIndex() != i)
      QTest::mouseClick(abas->tabStrip(), Qt::LeftButton, {}, abas->tabRect(i).center());
  }
}

void ServidorTest::digitar(const QString& coluna, const QString& texto) {
  QWidget* w = controle(coluna);
  ASSERT_NE(w, nullptr) << coluna.toStdString();
  mostrarAba(w);
  if (frm) {
    ASSERT_TRUE(ativar(frm.get()));
  }
  QWidget* alvo = caixa(coluna) ? static_cast<QWidget*>(caixa(coluna)) : w;
  QTest::mouseClick(alvo, Qt::LeftButton);
  // Either may hold the focus: for an editable combo, alvo is its inner edit and w the combo.
  ASSERT_TRUE(alvo->hasFocus() || w->hasFocus()) << coluna.toStdString();
  sobrescrever(alvo, texto);
}

void ServidorTest::sobrescrever(QWidget* caixa, const QString& texto) {
  QTest::mouseClick(caixa, Qt::LeftButton);
  QTest::keyClick(caixa, Qt::Key_A, Qt::ControlModifier);
  // Ctrl+A has selected the old text, so typing replaces it; an empty text types nothing and needs
  // Delete to clear the box.
  if (texto.isEmpty()) QTest::keyClick(caixa, Qt::Key_Delete);
  typeText(caixa, texto);
}

QString ServidorTest::gravado(int codigo, const QString& coluna) {
  // A column name can't be a bound parameter, so it is quoted into the statement; the code is
  // bound.
  return scalar(QStringLiteral("select %1::text from servidores where codigo=:c").arg(db::quoteIdentifier(coluna)),
                {{QStringLiteral("c"), db::Param::integer(codigo)}})
      .toString();
}

int ServidorTest::servidores() { return scalar(QStringLiteral("select count(*) from servidores")).toInt(); }

int ServidorTest::servidor(const QString& nome) { return novoUsuario(nome); }

int ServidorTest::inserir(const QString& tabela, const QString& nome) {
  return scalar(QStringLiteral("insert into %1 (nome) values (:n) returning codigo").arg(tabela),
                {{QStringLiteral("n"), db::Param::text(nome)}})
      .toInt();
}

void ServidorTest::carregar(int codigo) {
  // "Novo" comes first because the boxes take no input while the record set is closed.
  clicar(cad()->btNovo);
  QTest::mouseClick(cad()->DBEditCodigo, Qt::LeftButton);
  QTest::keyClicks(cad()->DBEditCodigo, QString::number(codigo));
  tecla(Qt::Key_Tab);
  ASSERT_EQ(cad()->DBEditCodigo->text(), QString::number(codigo));
}

QStringList ServidorTest::textosMensagens() const {
  QStringList out;
  for (const MensagemVista& m : mensagens.mensagens()) out << m.texto;
  return out;
}

}  // namespace velorin::test
