/*
 * Holds the rules behind the staff record that need no window: choosing statements, judging stored
 * codes, filling in the user name and stamps, cleaning tax numbers and preparing texts for
 * dialogs. CodigoGravado is the base of RegistroNovo, which decides whether CarimbosAoSalvar gives
 * a registration date. The functions keep no state of their own; DesfazTransacao acts on the
 * session it is given.
 */
#include "staff/UservidorDadosRegras.h"

#include "platform/db/session.h"

#include <QLocale>

#include <limits>

namespace velorin::staff {

QString SqlNovoCadastro() { return QStringLiteral("select * from servidores where codigo=-1"); }

TSqlCarga SqlCarregaServidor(TOrigemCarga origem) {
  if (origem == TOrigemCarga::Codigo) return {QStringLiteral("select * from servidores where codigo =:id"), QStringLiteral("id")};
  return {QStringLiteral("select * from servidores where codigo =:cd"), QStringLiteral("cd")};
}

int CodigoGravado(const QVariant& codigo) {
  if (!codigo.isValid() || codigo.isNull()) return 0;
  bool ok = false;
  const qlonglong n = codigo.toLongLong(&ok);
  // A code above 2147483647 gives 0 instead of being cut to a wrong int; text that is no number
  // gives 0 through ok.
  return ok && n > 0 && n <= std::numeric_limits<int>::max() ? static_cast<int>(n) : 0;
}

bool RegistroNovo(const QVariant& codigo) { return CodigoGravado(codigo) < 1; }

QString CaracteresDoBanco(const QString& texto, int tamanho) {
  qsizetype fim = 0;
  // fim counts UTF-16 units while n counts characters: for A, a surrogate pair and B with tamanho
  // 2, fim goes 0, 1, 3 and the pair stays whole.
  for (int n = 0; n < tamanho && fim < texto.size(); ++n)
    fim += texto.at(fim).isHighSurrogate() && fim + 1 < texto.size() && texto.at(fim + 1).isLowSurrogate() ? 2 : 1;
  return texto.left(fim);
}

bool Vazio(const QVariant& texto) { return texto.isNull() || texto.toString().trimmed().isEmpty(); }

std::optional<QString> ApelidoAoSalvar(const QVariant& apelido, const QVariant& nome) {
  if (!Vazio(apelido)) return std::nullopt;
  return CaracteresDoBanco(nome.toString(), 15);
}

TCarimboServidor CarimbosAoSalvar(const QVariant& codigo, const QDate& dataServidor, const QTime& agora) {
  TCarimboServidor c;
  if (RegistroNovo(codigo)) c.data_cad = dataServidor;
  c.dth_alter = QDateTime(dataServidor, agora);
  return c;
}

QString DigitosCPFCNPJ(const QString& texto) {
  QString digitos;
  for (const QChar c : texto)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digitos.append(c);
  return digitos;
}

core::TVerificacaoCPFCNPJ LimpaCPFCNPJ(const QString& texto) { return core::VerificaCPFCNPJ(DigitosCPFCNPJ(texto)); }

bool DesfazTransacao(db::Session& sessao) {
  if (!sessao.isOpen()) return true;
  try {
    sessao.exec(QStringLiteral("rollback"));
  } catch (const db::DbError&) {
    return false;
  }
  return true;
}

QString Megabytes(qint64 bytes) {
  return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(double(bytes) / (1 << 20), 'f', 1);
}

// The shift drops the fraction: 1572864 bytes show as 1 here, where Megabytes shows 1,5.
QString MegabytesInteiros(qint64 bytes) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(bytes >> 20); }

QString FiltroDialogo(const QString& filtro) {
  const QStringList partes = filtro.split(QLatin1Char('|'));
  QStringList entradas;
  // Parts go in pairs of label and patterns, and a last part without a partner is dropped.
  // "A|*.a;*.b|C|*.c" becomes "A (*.a *.b);;C (*.c)".
  for (qsizetype i = 0; i + 1 < partes.size(); i += 2) {
    QStringList padroes = partes[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : padroes) p = p.trimmed();
    entradas << partes[i] + QStringLiteral(" (") + padroes.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return entradas.join(QStringLiteral(";;"));
}

}  // namespace velorin::staff
