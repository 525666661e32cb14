#include "core/Udmdados.h"

#include "core/configuracao.h"
#include "core/Umensagem.h"
#include "core/sessao.h"
#include "core/trilha.h"
#include "platform/desktop/termination.h"
#include "platform/ui/guard.h"
#include "platform/ui/waitnotice.h"

#include <QDialog>
#include <QDir>

#include <memory>

#ifndef VELORIN_SCRAMBLE_MASK
#error "VELORIN_SCRAMBLE_MASK (one byte) comes from the build"
#endif

namespace velorin::core {

TDmdados* Dmdados = nullptr;

namespace {

constexpr unsigned char kMascara = VELORIN_SCRAMBLE_MASK;
static_assert(kMascara != 0, "a zero mask would store passwords in the clear");
constexpr qsizetype kMaxBytes = 255;

const QString kFalhaConexao = QStringLiteral("Não foi possível conecta-se com o banco de dados, Houve Erro");

db::ConnectionParams parametrosDoArquivo() { return ConfVelorin::ler().Sessao; }

}  // namespace

TDmdados::TDmdados(QObject* parent) : TDmdados(&parametrosDoArquivo, parent) {}

TDmdados::TDmdados(FonteParametros parametros, QObject* parent)
    : QObject(parent), sqlDataServidor(DataBase) {
  Dmdados = this;
  DataModuleCreate(parametros ? parametros : FonteParametros(&parametrosDoArquivo));
}

TDmdados::~TDmdados() {
  DataModuleDestroy();
  m_espera.reset();
  if (Dmdados == this) Dmdados = nullptr;
}

void TDmdados::DataModuleCreate(const FonteParametros& parametros) {
  TConexao.setInterval(IntervaloConexaoMs);
  TConexao.stop();
  connect(&TConexao, &QTimer::timeout, this, [this] { TConexaoTimer(); });
  connect(&DataBase, &db::Session::afterConnect, this, [this] { DataBaseAfterConnect(); });
  // A connection lost under a statement is not left for the next tick: the loss message (or the
  // silent reconnection) follows at once, once the statement's handler is done.
  connect(&DataBase, &db::Session::connectionLost, this, [this] {
    QTimer::singleShot(0, this, [this] {
      if (m_verificando || desktop::terminationRequested()) return;
      const bool ativo = TConexao.isActive();
      TConexaoTimer();
      if (!ativo) TConexao.stop();  // a watch that was stopped stays stopped
    });
  });
  m_espera = std::make_unique<ui::WaitNotice>(DataBase);
  DataBase.setCancelDeadline(std::chrono::milliseconds(LimitePingMs));
  // Every write names the clerk and the workstation to the audit trail.
  DataBase.setWritePrefix(PrefixoIdentidade);

  QDir().mkpath(PastaProduto());

  QString erro;
  m_criando = true;
  db::ConnectionParams sessao;
  try {
    sessao = parametros();
    DataBase.open(sessao);
    LerDataServidor();
  } catch (const db::DbError& e) {
    erro = TextoFalhaConexao(e, sessao);
  } catch (const ErroConfiguracao& e) {
    erro = e.texto();
  } catch (const std::exception& e) {
    erro = QString::fromUtf8(e.what());
  }
  m_criando = false;
  if (!erro.isNull())
    Mensagem(QStringLiteral("Atenção"), kFalhaConexao + QStringLiteral("\rDetalhes do Erro \r") + erro,
             QStringLiteral("Encerrar"));
}

void TDmdados::DataModuleDestroy() {
  TConexao.stop();
  DataBase.close();
}

void TDmdados::LerDataServidor() {
  sqlDataServidor.close();
  sqlDataServidor.setSql(QStringLiteral("select current_date as DataAtual"));
  sqlDataServidor.open();
  DataServidor = sqlDataServidor.value(QStringLiteral("DataAtual")).toDate();
  sqlDataServidor.close();
}

void TDmdados::DataBaseAfterConnect() {
  TConexao.start();
  // The date is read once, at the first connection that succeeds: when the session could not
  // be opened at start, that is the first one a screen's query makes.
  if (!m_criando && !DataServidor.isValid()) {
    try {
      LerDataServidor();
    } catch (const db::DbError&) {
      // Read again at the next connection.
    }
  }
}

void TDmdados::TConexaoTimer() {
  if (m_verificando || DataBase.isBusy()) return;
  // No other tick runs while this one waits for the server or for the user.
  TConexao.stop();
  m_verificando = true;
  bool responde = true;  // an error of the ping itself is reported and is not a lost connection
  ui::guarded([&] { responde = DataBase.ping(LimitePingMs); });
  if (!responde) {
    try {
      DataBase.reopen();
    } catch (const db::DbError&) {
      Mensagem(QStringLiteral("Atenção"),
               QStringLiteral("Houve Perda de Conexão com o Servidor, Por favor clique em Tentar caso queira "
                              "reconectar ou em encerrar para fechar o sistema"),
               QStringLiteral("Tentar"));
    }
  }
  m_verificando = false;
  if (!desktop::terminationRequested()) TConexao.start();
}

QString TDmdados::Embaralha(const QString& texto) {
  QByteArray bytes = texto.toUtf8();
  if (bytes.size() > kMaxBytes) {
    qsizetype corte = kMaxBytes;
    while (corte > 0 && (static_cast<unsigned char>(bytes.at(corte)) & 0xC0) == 0x80) --corte;
    bytes.truncate(corte);
  }
  for (char& b : bytes) b = static_cast<char>(static_cast<unsigned char>(b) ^ kMascara);
  return QString::fromUtf8(bytes);
}

void TDmdados::TrocarUsuario() {
  DadosUsuario.Logado = false;
  if (const FabricaJanelaLogin& fabrica = JanelaLogin()) {
    std::unique_ptr<QDialog> login = fabrica();
    if (login) desktop::execModal(*login);
  }
}

}  // namespace velorin::core
