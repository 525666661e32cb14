/*
 * Runs a postal-code lookup and brings its answer into the staff record on screen.
 * TProcuraCep::Inicia creates the object that owns one lookup, ProcurarCep starts the request as
 * its child, and RespostaDoCep turns the result into column values or a single notice. The dataset
 * is touched only at the end, in CepProcurado, and not once the lookup has been given up. Every
 * way out passes through DevolveCursor, so the wait cursor set at construction is taken back
 * exactly once.
 */
#include "staff/cadastro/UservidorCep.h"

#include "core/sessao.h"
#include "platform/db/dataset.h"
#include "platform/ui/guard.h"
#include "platform/ui/prompts.h"
#include "platform/ui/serverwait.h"
#include "staff/UservidorDados.h"

#include <QApplication>

#include <algorithm>
#include <memory>

namespace velorin::staff {

namespace {

using Status = desktop::CepResult::Status;

const QString kCepInvalido = QStringLiteral("Informe o CEP com 8 dígitos.");
const QString kCepNaoEncontrado = QStringLiteral("CEP não encontrado.");
const QString kSemEndereco = QStringLiteral("O serviço de CEP não informou o endereço deste CEP.");
const QString kSemResposta = QStringLiteral("O serviço de CEP não respondeu a tempo. Tente novamente.");
const QString kSemRede =
    QStringLiteral("Não foi possível acessar o serviço de CEP. Verifique a conexão com a internet.");
const QString kErroServico = QStringLiteral("O serviço de CEP respondeu com o erro %1. Tente novamente mais tarde.");
const QString kRespostaInvalida = QStringLiteral("O serviço de CEP deu uma resposta inválida.");
const QString kRedirecionouSemHttps =
    QStringLiteral("O serviço de CEP redirecionou a consulta para um endereço sem https, que não é aceito.");
const QString kRedirecionouDemais =
    QStringLiteral("O serviço de CEP redirecionou a consulta vezes demais. Tente novamente mais tarde.");
// The %1 reaches the user as it stands, since avisoCep returns this text without arg(), unlike
// kErroServico.
const QString kEnderecoServico = QStringLiteral(
    "O endereço do serviço de CEP (Endereco em [CEP] do Velorin.ini) precisa ser um endereço https com %1 no "
    "lugar do CEP.");

// The object name under which ProcurarCep finds the lookups already started for an owner.
const QString kNomeProcura = QStringLiteral("ProcuraCep");

QString avisoCep(const desktop::CepResult& resultado) {
  switch (resultado.status) {
    case Status::Found: return {};
    case Status::NotFound: return kCepNaoEncontrado;
    case Status::InvalidCep: return kCepInvalido;
    case Status::AddressRefused: return kEnderecoServico;
    case Status::RedirectRefused: return kRedirecionouSemHttps;
    case Status::TooManyRedirects: return kRedirecionouDemais;
    case Status::Timeout: return kSemResposta;
    case Status::NoNetwork: return kSemRede;
    case Status::HttpError: return kErroServico.arg(resultado.httpStatus);
    case Status::Malformed:
    case Status::TooLarge: return kRespostaInvalida;
  }
  // Reached only by a status outside the cases above; the switch has no default, so a compiler can
  // point out a new status left without a text.
  return kRespostaInvalida;
}

}  // namespace

// The five texts must follow the order of CamposCep(), because ValoresDosCampos pairs them with
// the columns by position.
QList<TValorCep> ValoresDoEndereco(const desktop::CepAddress& endereco) {
  return ValoresDosCampos({desktop::formatCep(desktop::cepDigits(endereco.cep)), endereco.street, endereco.district,
                           endereco.city, endereco.state});
}

TRespostaCep RespostaDoCep(const desktop::CepResult& resultado) {
  if (!resultado.found()) return {.aviso = avisoCep(resultado)};
  TRespostaCep resposta{.valores = ValoresDoEndereco(resultado.address)};
  // The CEP alone, reformatted, is no address.
  const auto endereco = [](const TValorCep& v) { return v.coluna != CamposCep()[0].coluna; };
  // An answer with a CEP, no street, district or city, and the state "XX" keeps just the cep
  // value, so it becomes the notice and the record stays untouched.
  if (std::none_of(resposta.valores.begin(), resposta.valores.end(), endereco)) return {.aviso = kSemEndereco};
  return resposta;
}

bool ProcurarCep(const QString& digitado, QObject* dono, std::function<void(const TRespostaCep&)> aoConcluir,
                 const TOpcoesCep& opcoes) {
  const QString endereco = core::ConfVelorin::ler(opcoes.arquivoConfiguracao).CepEndereco;
  if (endereco.isEmpty()) return false;
  // A finished lookup stays a child until its deleteLater runs, so being found is not enough:
  // isRunning() decides.
  const auto anteriores = dono->findChildren<desktop::CepLookup*>(kNomeProcura, Qt::FindDirectChildrenOnly);
  if (std::any_of(anteriores.begin(), anteriores.end(), [](const auto* p) { return p->isRunning(); })) return false;

  auto* procura = new desktop::CepLookup(
      endereco, {.timeoutMs = opcoes.limiteMs, .userAgent = core::TituloAplicacao}, dono);
  procura->setObjectName(kNomeProcura);
  QObject::connect(procura, &desktop::CepLookup::finished, procura,
                   [procura, aoConcluir = std::move(aoConcluir)](const desktop::CepResult& resultado) {
                     // Deferred because procura is the sender of the signal being handled, and
                     // asked for before the callback so that it happens whatever the callback
                     // does.
                     procura->deleteLater();
                     aoConcluir(RespostaDoCep(resultado));
                   });
  // Started after connecting, so that no result can be emitted unheard.
  procura->start(digitado);
  return true;
}

TProcuraCep::TProcuraCep(TServidorDados& dados, QObject* parent) : QObject(parent), m_dados(dados) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

TProcuraCep::~TProcuraCep() { DevolveCursor(); }

TProcuraCep* TProcuraCep::Inicia(TServidorDados& dados, const QString& digitado, const TOpcoesCep& opcoes,
                                 QObject* parent) {
  // Until release() the unique_ptr owns the object: when no lookup starts, or the configuration
  // throws, its destructor gives the cursor back and takes it off its parent.
  std::unique_ptr<TProcuraCep> procura(new TProcuraCep(dados, parent));
  TProcuraCep* dono = procura.get();
  // The answer belongs to the record shown now: another record loaded meanwhile gives it up.
  connect(dados.sqlServidores, &db::Dataset::opened, dono, [dono] { dono->Encerra(); });
  connect(dados.sqlServidores, &db::Dataset::closed, dono, [dono] { dono->Encerra(); });
  // The owner is new here, so the check for a running lookup inside ProcurarCep cannot see one
  // begun by another TProcuraCep; allowing one at a time is up to the caller.
  const bool pedido = ProcurarCep(
      digitado, dono,
      [dono](const TRespostaCep& resposta) {
        dono->DevolveCursor();  // the cursor back before a notice, which waits for the clerk
        // An answer that comes while a statement is in flight (a save) would change the record
        // under it and be lost with it: it is applied once the statement is over.
        ui::afterServerWait(dono, [dono, resposta] {
          if (dono->m_encerrada) return;
          dono->Encerra();
          ui::guarded([&] { dono->CepProcurado(resposta); });
        });
      },
      opcoes);
  if (!pedido) return nullptr;
  // From here the parent owns the object, and Encerra deletes it later by itself, so a caller that
  // keeps the pointer needs one that notices the deletion, such as QPointer.
  return procura.release();
}

// Override cursors form a stack in QApplication: a second restore would remove a cursor set by
// someone else, so m_cursor lets only the first call through.
void TProcuraCep::DevolveCursor() {
  if (!m_cursor) return;
  m_cursor = false;
  QApplication::restoreOverrideCursor();
}

void TProcuraCep::Encerra() {
  // The object lives on until the event loop deletes it, and an answer waiting in afterServerWait
  // can still run before that; this flag makes it do nothing.
  m_encerrada = true;
  DevolveCursor();
  deleteLater();
}

void TProcuraCep::CepProcurado(const TRespostaCep& resposta) {
  if (!resposta.sucesso()) {
    ui::notice(resposta.aviso);
    return;
  }
  // When the record cannot be put into editing, the answer is dropped and no column changes.
  if (!m_dados.EditaRegistro()) return;
  for (const TValorCep& v : resposta.valores) m_dados.sqlServidores->setValue(v.coluna, v.valor);
}

}  // namespace velorin::staff
