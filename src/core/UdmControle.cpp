#include "core/UdmControle.h"

#include "core/Udmdados.h"
#include "core/Umensagem.h"
#include "core/sessao.h"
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
                                    Acao::Permissoes, QStringLiteral("relatorio")};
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

QString TDmControle::FormataCPFCNPJ(const QString& numero) {
  const TVerificacaoCPFCNPJ v = VerificaCPFCNPJ(numero);
  if (!v.aviso.isEmpty()) Mensagem(QStringLiteral("Atenção"), v.aviso, QStringLiteral("Ok"));
  return v.formatado;
}

bool TDmControle::BaixaArquivo(const QString& endereco, const QString& arquivo, qint64 tamanhoMaximo) {
  desktop::DownloadOptions opcoes;
  opcoes.userAgent = TituloAplicacao;
  opcoes.maxBytes = tamanhoMaximo;
  return desktop::downloadFile(QUrl(endereco, QUrl::StrictMode), arquivo, opcoes);
}

}  // namespace velorin::core
