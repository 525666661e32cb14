#include "core/UdmControle.h"

#include "core/Udmdados.h"
#include "core/Umensagem.h"
#include "core/Usessao.h"
#include "platform/desktop/download.h"

#include <QUrl>

namespace velorin::core {

TDmControle* DmControle = nullptr;

TDmControle::TDmControle(QObject* parent) : QObject(parent) { DmControle = this; }

TDmControle::~TDmControle() {
  if (DmControle == this) DmControle = nullptr;
}

void TDmControle::Mensagem(const QString& titulo, const QString& texto, const QString& botao) {
  core::Mensagem(titulo, texto, botao);
}

QString FormatoCPF(const QString& d) {
  return d.mid(0, 3) + QLatin1Char('.') + d.mid(3, 3) + QLatin1Char('.') + d.mid(6, 3) + QLatin1Char('-') + d.mid(9, 2);
}

QString FormatoCNPJ(const QString& d) {
  return d.mid(0, 2) + QLatin1Char('.') + d.mid(2, 3) + QLatin1Char('.') + d.mid(5, 3) + QLatin1Char('/') +
         d.mid(8, 4) + QLatin1Char('-') + d.mid(12, 2);
}

QString TDmControle::FormataCPFCNPJ(const QString& numero) {
  if (numero.isEmpty()) return {};
  const auto atencao = [this](const QString& texto) {
    Mensagem(QStringLiteral("Atenção"), texto, QStringLiteral("Ok"));
  };
  if (numero.size() == 14 || numero.size() == 11) {
    const bool cnpj = numero.size() == 14;
    bool valido = false;
    try {
      valido = cnpj ? TDmdados::ValidaCNPJ(numero) : TDmdados::ValidaCPF(numero);
    } catch (const ErroConversao&) {
      return {};  // the callers strip everything but digits: nothing to tell the user
    }
    if (valido) return cnpj ? FormatoCNPJ(numero) : FormatoCPF(numero);
    atencao(cnpj ? QStringLiteral("CNPJ Inválido Por Favor Corrigir") : QStringLiteral("CPF Inválido Por Favor Corrigir"));
    return {};
  }
  atencao(QStringLiteral("O CPF Tem 11 nº e CNPJ Tem 14 nº.\rInforme o Total de Caracteres Correspondente"));
  return {};
}

bool TDmControle::BaixaArquivo(const QString& endereco, const QString& arquivo) {
  desktop::DownloadOptions opcoes;
  opcoes.userAgent = TituloAplicacao;
  return desktop::downloadFile(QUrl(endereco, QUrl::StrictMode), arquivo, opcoes);
}

}  // namespace velorin::core
