#pragma once

#include "core/cpfcnpj.h"
#include "platform/desktop/download.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>

namespace velorin::core {

// The actions of the rights, each also the name of a column of `acessos`.
namespace Acao {
inline const QString Abrir = QStringLiteral("abrir");
inline const QString Novo = QStringLiteral("novo");
inline const QString Alterar = QStringLiteral("alterar");
inline const QString Excluir = QStringLiteral("excluir");
inline const QString Consulta = QStringLiteral("consulta");
inline const QString Permissoes = QStringLiteral("permissoes");
inline const QString Relatorio = QStringLiteral("relatorio");
}  // namespace Acao

// The control module: shared services of every screen. It keeps no state of its own.
class TDmControle : public QObject {
  Q_OBJECT
 public:
  explicit TDmControle(QObject* parent = nullptr);
  ~TDmControle() override;
  TDmControle(const TDmControle&) = delete;
  TDmControle& operator=(const TDmControle&) = delete;

  // True when the logged-in user holds `acao` on the screen `tela`, read from `acessos` at
  // every call, and may use the system today (MotivoBloqueio). Only the six action names are
  // accepted (the name becomes a column of the statement); any other is refused with
  // db::DbError, as is a database failure.
  bool VerificaAcesso(const QString& tela, const QString& acao);
  // Why the servant `codigo` may not use the system now (inactive, or past the access end date);
  // an empty text when he or she may. Read from the database at every call.
  QString MotivoBloqueio(int codigo);

  // The message dialog with a title, a text and the main button's caption.
  void Mensagem(const QString& titulo, const QString& texto, const QString& botao);

  // A CPF (11 digits) or CNPJ (14 digits) with its punctuation, or an empty text after warning
  // the user that the number or its length is wrong (VerificaCPFCNPJ). Never throws.
  QString FormataCPFCNPJ(const QString& numero);

  // Copies the resource at `endereco` into the file `arquivo`; true when the whole resource
  // arrived, within `tamanhoMaximo` bytes. The file is replaced only then. Throws
  // files::FileError when the file cannot be written.
  bool BaixaArquivo(const QString& endereco, const QString& arquivo,
                    qint64 tamanhoMaximo = desktop::DownloadOptions::kDefaultMaxBytes);
};

// The control module of the running program (null before its creation and after its end).
extern TDmControle* DmControle;

// Why a servant may not use the system: inactive (`inativo` = 1), or `venci` before `hoje` (the
// server's date: the user has up to that day). An empty text when he or she may.
QString MotivoBloqueioUsuario(const QVariant& inativo, const QDate& venci, const QDate& hoje);

// The gate of every gated action: true when the logged-in user holds `acao` on the screen
// `tela`; otherwise the message dialog says "Sem Acesso." (or why the user may not use the
// system any more) and the answer is false. A failing check throws db::DbError, so the action
// is not performed either.
//   if (!core::Permite(QStringLiteral("frmServidor"), core::Acao::Alterar)) return;
bool Permite(const QString& tela, const QString& acao);

// The question every delete asks first ("Atenção", "Deseja Excluir Este Registro?"): true for Sim.
bool ConfirmaExclusao();

}  // namespace velorin::core
