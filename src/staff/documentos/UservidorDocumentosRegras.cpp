/*
 * Builds the SQL for the documents filed for a servant and runs it: the list by name, one document
 * read or deleted, a new PDF stored, and the days until which documents hold. The Sql functions
 * return only text; the functions beside them bind the parameters and run it, so a parameter
 * renamed in one must be renamed in the other. Reading and storing first close and clear the
 * caller's dataset, which loses whatever it held. Storing opens a transaction of its own, while
 * deleting and setting a validity begin and commit none.
 */
#include "staff/documentos/UservidorDocumentosRegras.h"

#include "platform/db/dataset.h"
#include "platform/db/session.h"
#include "platform/files/workfile.h"
#include "staff/UservidorDadosRegras.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>

namespace velorin::staff {

QString NomeExportacao(const QVariant& nome, const QVariant& ext) {
  // Takes a dot with one to three plain letters or digits, so ".jpg" stays, while ".jpeg", "jpg"
  // and an empty value give way to ".pdf". The stored extension is joined to the name after
  // safeFileName has run, so this pattern is what keeps separators out of it.
  static const QRegularExpression extensao(QStringLiteral("^\\.[A-Za-z0-9]{1,3}$"));
  const QString e = ext.toString();
  return files::safeFileName(nome.toString()) + (extensao.match(e).hasMatch() ? e : ExtensaoDocumento);
}

QStringList SqlListaDocumentos(db::SearchAttempt tentativa, bool comFiltro) {
  // Both texts ask for the same rows, differing by one blank; what sets the attempts apart is the
  // pattern bound to `p2`.
  QStringList linhas{
      tentativa == db::SearchAttempt::EndsWith
          ? QStringLiteral("select idgeral,nome,data,ext,n_corredor,n_pasta,n_prateleira  from docs  where idsvr =:p1 ")
          : QStringLiteral("select idgeral,nome,data,ext,n_corredor,n_pasta,n_prateleira from docs  where idsvr =:p1 ")};
  if (comFiltro) linhas << QStringLiteral(" and nome ilike :p2 ");
  linhas << QStringLiteral(" order by idgeral desc ");
  return linhas;
}

db::NameSearch BuscaDocumentos(const QString& filtro) {
  // In ilike "%%" matches just what "%" does: "RG" is tried first as "%%RG", then as "%RG%".
  return db::NameSearch(filtro, {.endsWithPrefix = QStringLiteral("%%"), .onceWithoutText = true});
}

void ListaDocumentos(db::Dataset& sqlcondoc, int servidor, const QString& filtro) {
  // Decided once for both the text and the binding, so `p2` is bound exactly when the query names
  // it.
  const bool comFiltro = !filtro.isEmpty();
  db::openNameSearch(sqlcondoc, BuscaDocumentos(filtro),
                     [&](db::Query& q, db::SearchAttempt tentativa, const QString& padrao) {
                       q.setSql(SqlListaDocumentos(tentativa, comFiltro));
                       q.setParam(QStringLiteral("p1"), db::Param::integer(servidor));
                       if (comFiltro) q.setParam(QStringLiteral("p2"), db::Param::text(padrao));
                     });
}

// Matches no row as long as keys are positive, which LeDocumento counts on too; the columns still
// come back, for the insert to fill.
QString SqlNovoDocumento() { return QStringLiteral("select * from docs where idgeral=-1"); }
QString SqlDocumento() { return QStringLiteral("select * from docs where idgeral =:I "); }
QString SqlChaveDocumento() { return QStringLiteral("select idgeral from docs where idgeral =:I "); }

// Leaves the dataset open on the row it found, which ExcluiDocumento needs for its remove.
bool LeDocumento(db::Dataset& sqlDocumentos, int idgeral, bool comArquivo) {
  sqlDocumentos.close();
  sqlDocumentos.query().clear();
  sqlDocumentos.setSql(comArquivo ? SqlDocumento() : SqlChaveDocumento());
  sqlDocumentos.setParam(QStringLiteral("I"), db::Param::integer(idgeral));
  sqlDocumentos.open();
  return !sqlDocumentos.isEmpty() && CodigoGravado(sqlDocumentos.value(QStringLiteral("idgeral"))) > 0;
}

bool ExcluiDocumento(db::Dataset& sqlDocumentos, int idgeral) {
  if (!LeDocumento(sqlDocumentos, idgeral, false)) return false;
  sqlDocumentos.remove();
  return true;
}

// The slice is held to the file's own size, since first() may not reach past the end: a file of
// 300 bytes is searched whole.
QString MotivoRecusaDocumento(QByteArrayView conteudo) {
  if (conteudo.isEmpty()) return QStringLiteral("O arquivo escolhido está vazio.");
  // PDF readers look for the header within the first 1024 bytes: a byte-order mark, a blank line
  // or a scanner's preamble may come before it.
  if (!conteudo.first(std::min<qsizetype>(conteudo.size(), 1024)).contains("%PDF-"))
    return QStringLiteral("O arquivo escolhido não é um documento PDF.");
  return {};
}

// Compares nothing itself: the caller has already found `tamanho` above `limite`. Both texts go in
// with one arg() call.
QString MotivoTamanhoDocumento(qint64 tamanho, qint64 limite) {
  return QStringLiteral("O arquivo escolhido é grande demais: tem %1 MB, e um documento pode ter até %2 MB.")
      .arg(Megabytes(tamanho), MegabytesInteiros(limite));
}

bool GravaDocumento(db::Dataset& sqlDocumentos, const TNovoDocumento& novo, const QByteArray& conteudo) {
  db::Session& s = sqlDocumentos.session();
  bool cancelado = false;
  const QMetaObject::Connection aviso =
      QObject::connect(&s, &db::Session::cancelRequested, &s, [&cancelado] { cancelado = true; });
  // Runs on every way out, a throw included. The connection writes to the local `cancelado`, so it
  // has to be cut before that variable goes.
  const auto fim = qScopeGuard([&] {
    QObject::disconnect(aviso);
    sqlDocumentos.close();
  });
  sqlDocumentos.close();
  sqlDocumentos.query().clear();
  sqlDocumentos.setSql(SqlNovoDocumento());
  sqlDocumentos.open();
  sqlDocumentos.insert();
  sqlDocumentos.setValue(QStringLiteral("doc"), conteudo);
  sqlDocumentos.setValue(QStringLiteral("idsvr"), novo.servidor);
  sqlDocumentos.setValue(QStringLiteral("idtipo"), novo.tipo);
  sqlDocumentos.setValue(QStringLiteral("nome"), novo.nome);
  sqlDocumentos.setValue(QStringLiteral("ext"), ExtensaoDocumento);
  sqlDocumentos.setValue(QStringLiteral("n_pasta"), novo.pasta);
  sqlDocumentos.setValue(QStringLiteral("n_corredor"), novo.corredor);
  sqlDocumentos.setValue(QStringLiteral("n_prateleira"), novo.prateleira);
  // Begun only once the row is filled, so the transaction spans just the post and the validity's
  // update.
  s.begin();
  try {
    // Has to come before the validity: the update finds the row by the key that the database gives
    // here.
    sqlDocumentos.post();
    if (novo.validade.isValid())
      GravaValidade(s, CodigoGravado(sqlDocumentos.value(QStringLiteral("idgeral"))), novo.validade);
  } catch (const db::DbError& e) {
    // Rolled back first, whatever the answer. Only a cancel that was both asked for and reported
    // by the database becomes false; another error is thrown even after a cancel request.
    DesfazTransacao(s);
    if (cancelado && e.isCancelled()) return false;
    throw;
  }
  // A cancel that came while the server was still receiving the file did not stop it there.
  if (cancelado) {
    DesfazTransacao(s);
    return false;
  }
  s.execRaw(QStringLiteral("commit"));
  return true;
}

// The order of the tests decides. With today 10 March, 9 March is Vencido, 10 March to 9 April
// AVencer, and 10 April Valido.
TSituacaoValidade SituacaoValidade(const QDate& validade, const QDate& hoje) {
  if (!validade.isValid()) return TSituacaoValidade::SemValidade;
  if (validade < hoje) return TSituacaoValidade::Vencido;
  if (validade <= hoje.addDays(DiasAvisoValidade)) return TSituacaoValidade::AVencer;
  return TSituacaoValidade::Valido;
}

QString SqlValidades() {
  return QStringLiteral("select idgeral,validade from docs where idsvr =:p1 and validade is not null");
}

QHash<int, QDate> LeValidades(db::Session& sessao, int servidor) {
  const db::Result r = sessao.exec(SqlValidades(), {{QStringLiteral("p1"), db::Param::integer(servidor)}});
  QHash<int, QDate> validades;
  validades.reserve(r.rowCount());
  // Columns are read by position, in the order of SqlValidades. A document without a validity has
  // no entry, and value() then gives a null day, which is SemValidade.
  for (int i = 0; i < r.rowCount(); ++i) validades.insert(r.value(i, 0).toInt(), r.value(i, 1).toDate());
  return validades;
}

QString SqlGravaValidade() { return QStringLiteral("update docs set validade=:V where idgeral=:I"); }

bool GravaValidade(db::Session& sessao, int idgeral, const QDate& validade) {
  const db::Result r = sessao.exec(SqlGravaValidade(), {{QStringLiteral("V"), db::Param::date(validade)},
                                                        {QStringLiteral("I"), db::Param::integer(idgeral)}});
  // Counts the rows matched by the key, so writing the same day again still answers true.
  return r.affectedRows() > 0;
}

}  // namespace velorin::staff
