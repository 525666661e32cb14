/*
 * Turns a typed CEP into values for the staff record through an asynchronous lookup. ProcurarCep
 * reads the service address, turns down a second request for the same owner and starts a
 * desktop::CepLookup as that owner's child. When it finishes, RespostaDoCep converts the result
 * into values or one notice for the callback. ValoresDoEndereco pairs its texts with CamposCep by
 * position, so the two arrays must keep the same order.
 */
#include "staff/Ucep.h"

#include "core/Usessao.h"

#include <QObject>

#include <algorithm>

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
// The %1 here is meant to be read by the user as it stands, so avisoCep uses this text without
// arg(), unlike kErroServico.
const QString kEnderecoServico = QStringLiteral(
    "O endereço do serviço de CEP (Endereco em [CEP] do Velorin.ini) precisa ser um endereço https com %1 no "
    "lugar do CEP.");

// ProcurarCep finds earlier lookups by this object name, so each new lookup must be given it.
const QString kNomeProcura = QStringLiteral("ProcuraCep");

// The first `tamanho` characters as the database counts them (a surrogate pair is one).
QString cortar(const QString& texto, int tamanho) {
  // fim counts UTF-16 units while contados counts characters. For a surrogate pair followed by "a"
  // and a limit of 1, fim becomes 2 and the pair stays whole; a lone surrogate counts as one.
  qsizetype fim = 0;
  for (int contados = 0; fim < texto.size() && contados < tamanho; ++contados)
    fim += (texto.at(fim).isHighSurrogate() && fim + 1 < texto.size() && texto.at(fim + 1).isLowSurrogate()) ? 2 : 1;
  // Trimming after the cut drops a space left at the end and turns a blank text into an empty one,
  // which ValoresDoEndereco skips.
  return texto.left(fim).trimmed();
}

QString avisoCep(const desktop::CepResult& resultado) {
  switch (resultado.status) {
    case Status::Found: return {};
    case Status::NotFound: return kCepNaoEncontrado;
    case Status::InvalidCep: return kCepInvalido;
    case Status::AddressRefused: return kEnderecoServico;
    case Status::Timeout: return kSemResposta;
    case Status::NoNetwork: return kSemRede;
    case Status::HttpError: return kErroServico.arg(resultado.httpStatus);
    case Status::Malformed:
    case Status::TooLarge: return kRespostaInvalida;
  }
  // Reached only by a value outside the listed statuses; an empty text here would be taken for
  // success by TRespostaCep::sucesso.
  return kRespostaInvalida;
}

}  // namespace

const std::array<TCampoCep, 5>& CamposCep() {
  // The 9 for cep is eight digits and the hyphen that formatCep adds.
  static const std::array<TCampoCep, 5> campos = {{{QStringLiteral("cep"), 9},
                                                   {QStringLiteral("endereco"), 150},
                                                   {QStringLiteral("bairro"), 50},
                                                   {QStringLiteral("cidade"), 50},
                                                   {QStringLiteral("uf"), 2}}};
  return campos;
}

const QStringList& ListaUF() {
  static const QStringList ufs = {
      QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AP"), QStringLiteral("AM"), QStringLiteral("BA"),
      QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"), QStringLiteral("GO"), QStringLiteral("MA"),
      QStringLiteral("MT"), QStringLiteral("MS"), QStringLiteral("MG"), QStringLiteral("PA"), QStringLiteral("PB"),
      QStringLiteral("PR"), QStringLiteral("PE"), QStringLiteral("PI"), QStringLiteral("RJ"), QStringLiteral("RN"),
      QStringLiteral("RS"), QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("SC"), QStringLiteral("SP"),
      QStringLiteral("SE"), QStringLiteral("TO")};
  return ufs;
}

QList<TValorCep> ValoresDoEndereco(const desktop::CepAddress& endereco) {
  // The list is compared case-sensitively, so " sp " must become "SP" first. An unknown state
  // turns into an empty text, which the loop below drops.
  const QString uf = endereco.state.trimmed().toUpper();
  const std::array<QString, 5> textos = {desktop::formatCep(desktop::cepDigits(endereco.cep)), endereco.street,
                                         endereco.district, endereco.city, ListaUF().contains(uf) ? uf : QString()};
  QList<TValorCep> valores;
  for (std::size_t i = 0; i < textos.size(); ++i) {
    const QString valor = cortar(textos[i], CamposCep()[i].tamanho);
    if (!valor.isEmpty()) valores.append({CamposCep()[i].coluna, valor});
  }
  return valores;
}

TRespostaCep RespostaDoCep(const desktop::CepResult& resultado) {
  if (!resultado.found()) return {.aviso = avisoCep(resultado)};
  TRespostaCep resposta{.valores = ValoresDoEndereco(resultado.address)};
  // The CEP alone, reformatted, is no address.
  const auto endereco = [](const TValorCep& v) { return v.coluna != CamposCep()[0].coluna; };
  // One other column, even the city alone, is enough to pass. An empty list also ends in the
  // notice.
  if (std::none_of(resposta.valores.begin(), resposta.valores.end(), endereco)) return {.aviso = kSemEndereco};
  return resposta;
}

bool ProcurarCep(const QString& digitado, QObject* dono, std::function<void(const TRespostaCep&)> aoConcluir,
                 const TOpcoesCep& opcoes) {
  // Read before any object is created, so an exception from a damaged file leaves no lookup
  // behind.
  const QString endereco = core::ConfVelorin::ler(opcoes.arquivoConfiguracao).CepEndereco;
  if (endereco.isEmpty()) return false;
  // A finished lookup stays a child until its deferred deletion, so finding one is not enough:
  // only a running one blocks the request.
  const auto anteriores = dono->findChildren<desktop::CepLookup*>(kNomeProcura, Qt::FindDirectChildrenOnly);
  if (std::any_of(anteriores.begin(), anteriores.end(), [](const auto* p) { return p->isRunning(); })) return false;

  auto* procura = new desktop::CepLookup(
      endereco, {.timeoutMs = opcoes.limiteMs, .userAgent = core::TituloAplicacao}, dono);
  procura->setObjectName(kNomeProcura);
  QObject::connect(procura, &desktop::CepLookup::finished, procura,
                   [procura, aoConcluir = std::move(aoConcluir)](const desktop::CepResult& resultado) {
                     // The lambda runs inside a signal of procura itself, so deletion has to wait
                     // for the event loop.
                     procura->deleteLater();
                     aoConcluir(RespostaDoCep(resultado));
                   });
  // Started only after the connection is made, so no result can be missed. The typed text is
  // passed on without a check here.
  procura->start(digitado);
  return true;
}

}  // namespace velorin::staff
