#include "core/UdmControle.h"

#include "core/Udmdados.h"
#include "core/Umensagem.h"
#include "core/Usessao.h"
#include "platform/desktop/download.h"

#include "platform/db/dataset.h"
#include "platform/ui/prompts.h"

#include <QStringList>
#include <QUrl>

namespace velorin::core {

TDmControle* DmControle = nullptr;

TDmControle::TDmControle(QObject* parent) : QObject(parent) { DmControle = this; }

TDmControle::~TDmControle() {
  if (DmControle == this) DmControle = nullptr;
}

bool TDmControle::VerificaAcesso(const QString& tela, const QString& acao) {
  static const QStringList acoes = {Acao::Abrir, Acao::Novo, Acao::Alterar, Acao::Excluir, Acao::Consulta,
                                    Acao::Permissoes};
  // The action becomes a column name of the statement: only the known ones reach the SQL text.
  if (!acoes.contains(acao)) throw db::DbError(QStringLiteral("Ação de acesso desconhecida: %1").arg(acao));
  db::Dataset sqlAcesso(Dmdados->DataBase);
  sqlAcesso.setSql(QStringLiteral("select * from acessos  where  idfunc=:U and ") + acao +
                   QStringLiteral("=:B and idform=:F"));
  sqlAcesso.setParam(QStringLiteral("U"), db::Param::integer(DadosUsuario.Codigo));
  sqlAcesso.setParam(QStringLiteral("B"), db::Param::boolean(true));
  sqlAcesso.setParam(QStringLiteral("F"), db::Param::text(tela));
  sqlAcesso.open();
  return !sqlAcesso.isEmpty();
}

bool Permite(const QString& tela, const QString& acao) {
  if (DmControle->VerificaAcesso(tela, acao)) return true;
  DmControle->Mensagem(QStringLiteral("Atenção"), QStringLiteral("Sem Acesso."), QStringLiteral("Ok"));
  return false;
}

bool ConfirmaExclusao() {
  return ui::confirm(QStringLiteral("Atenção"), QStringLiteral("Deseja Excluir Este Registro?"));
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

bool TDmControle::BaixaArquivo(const QString& endereco, const QString& arquivo, qint64 tamanhoMaximo) {
  desktop::DownloadOptions opcoes;
  opcoes.userAgent = TituloAplicacao;
  opcoes.maxBytes = tamanhoMaximo;
  return desktop::downloadFile(QUrl(endereco, QUrl::StrictMode), arquivo, opcoes);
}

}  // namespace velorin::core
