/*
 * Answers whether the logged-in user may perform an action, and offers message, document number
 * and download helpers to the screens. Permite drives the check: it asks VerificaAcesso first, and
 * only after a refusal does it look up the reason to show. Both queries go through the connection
 * of Dmdados, and Permite also uses DmControle, so the two modules must exist before a gated
 * action runs.
 */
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
  // The newest module owns the global pointer, so an older one destroyed later must not clear it.
  if (DmControle == this) DmControle = nullptr;
}

bool TDmControle::VerificaAcesso(const QString& tela, const QString& acao) {
  static const QStringList acoes = {Acao::Abrir, Acao::Novo, Acao::Alterar, Acao::Excluir, Acao::Consulta,
                                    Acao::Permissoes, Acao::Relatorio};
  // The action becomes a column name of the statement: only the known ones reach the SQL text.
  if (!acoes.contains(acao)) throw db::DbError(QStringLiteral("Ação de acesso desconhecida: %1").arg(acao));
  db::Dataset sqlAcesso(Dmdados->DataBase);
  // With acao "alterar" the condition reads "alterar=:B". A column name cannot be a bound
  // parameter, so it is joined into the text while the values are bound below.
  sqlAcesso.setSql(QStringLiteral("select * from acessos  where  idfunc=:U and ") + acao +
                   QStringLiteral("=:B and idform=:F"));
  // A dismissed servant, or one past the access end date, holds no right any more.
  sqlAcesso.sql() << QStringLiteral(" and exists (select 1 from servidores s where s.codigo = acessos.idfunc")
                  << QStringLiteral("   and coalesce(s.inativo, 0) <> 1 and (s.venci is null or s.venci >= current_date))");
  sqlAcesso.setParam(QStringLiteral("U"), db::Param::integer(DadosUsuario.Codigo));
  sqlAcesso.setParam(QStringLiteral("B"), db::Param::boolean(true));
  sqlAcesso.setParam(QStringLiteral("F"), db::Param::text(tela));
  sqlAcesso.open();
  return !sqlAcesso.isEmpty();
}

// An unknown codigo gives an empty text, so Permite falls back to "Sem Acesso.". Today's date
// comes from the server in the same row, so this computer's clock has no say.
QString TDmControle::MotivoBloqueio(int codigo) {
  db::Dataset sqlSituacao(Dmdados->DataBase);
  sqlSituacao.setSql(QStringLiteral("select inativo, venci, current_date as hoje from servidores where codigo = :U"));
  sqlSituacao.setParam(QStringLiteral("U"), db::Param::integer(codigo));
  sqlSituacao.open();
  if (sqlSituacao.isEmpty()) return {};
  return MotivoBloqueioUsuario(sqlSituacao.value(QStringLiteral("inativo")),
                               sqlSituacao.value(QStringLiteral("venci")).toDate(),
                               sqlSituacao.value(QStringLiteral("hoje")).toDate());
}

// Inactivity is reported ahead of an expired date. A null inativo counts as active, and a missing
// date blocks nobody. With venci on 10/03, access holds on 10/03 and ends on 11/03.
QString MotivoBloqueioUsuario(const QVariant& inativo, const QDate& venci, const QDate& hoje) {
  if (!inativo.isNull() && inativo.toInt() == 1) return QStringLiteral("Usuário Inativo, Acesso Bloqueado.");
  if (venci.isValid() && hoje.isValid() && venci < hoje)
    return QStringLiteral("Acesso do Usuário Vencido em %1.").arg(venci.toString(QStringLiteral("dd/MM/yyyy")));
  return {};
}

bool Permite(const QString& tela, const QString& acao) {
  if (DmControle->VerificaAcesso(tela, acao)) return true;
  const QString motivo = DmControle->MotivoBloqueio(DadosUsuario.Codigo);
  DmControle->Mensagem(QStringLiteral("Atenção"), motivo.isEmpty() ? QStringLiteral("Sem Acesso.") : motivo,
                       QStringLiteral("Ok"));
  return false;
}

bool ConfirmaExclusao() {
  return ui::confirm(QStringLiteral("Atenção"), QStringLiteral("Deseja Excluir Este Registro?"));
}

void TDmControle::Mensagem(const QString& titulo, const QString& texto, const QString& botao) {
  // The core:: qualifier is needed: the bare name would find this method and call itself without
  // end.
  core::Mensagem(titulo, texto, botao);
}

// The number is judged by VerificaCPFCNPJ; this method only shows its warning, if there is one,
// and returns its formatted text.
QString TDmControle::FormataCPFCNPJ(const QString& numero) {
  const TVerificacaoCPFCNPJ v = VerificaCPFCNPJ(numero);
  if (!v.aviso.isEmpty()) Mensagem(QStringLiteral("Atenção"), v.aviso, QStringLiteral("Ok"));
  return v.formatado;
}

bool TDmControle::BaixaArquivo(const QString& endereco, const QString& arquivo, qint64 tamanhoMaximo) {
  desktop::DownloadOptions opcoes;
  opcoes.userAgent = TituloAplicacao;
  opcoes.maxBytes = tamanhoMaximo;
  // StrictMode makes a malformed address an invalid QUrl instead of letting Qt repair it into a
  // different one.
  return desktop::downloadFile(QUrl(endereco, QUrl::StrictMode), arquivo, opcoes);
}

}  // namespace velorin::core
