#pragma once

#include "platform/db/namesearch.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace velorin::db {
class Dataset;
class Session;
}

namespace velorin::staff {

// The extension of every filed document and of its work file.
inline const QString ExtensaoDocumento = QStringLiteral(".pdf");

// The name an export proposes: the type name and the extension ("RG.pdf"), made safe for any
// file system.
QString NomeExportacao(const QVariant& nome, const QVariant& ext);

// ---- The list ------------------------------------------------------------------------------------

// The lines of the list of a servant's documents (`sqlcondoc`): the seven short columns, never the
// file. The first attempt finds the names that end with the filter, the second those that
// contain it; without a filter one attempt lists every document. Newest first.
QStringList SqlListaDocumentos(db::SearchAttempt tentativa, bool comFiltro);
// The name search of the list: the pattern `p2` is "%%" and the filter, or "%", the filter and
// "%" (ilike); "%" and "_" typed act as wildcards, a backslash stands for itself.
db::NameSearch BuscaDocumentos(const QString& filtro);
// Opens `sqlcondoc` on the servant's documents whose type name fits the filter: the names that
// end with it, or, when there is none, those that contain it.
void ListaDocumentos(db::Dataset& sqlcondoc, int servidor, const QString& filtro);

// ---- One document ------------------------------------------------------------------------------

// The empty result a new document starts from.
QString SqlNovoDocumento();
// One document by `idgeral` (parameter `I`), its file included.
QString SqlDocumento();
// One document's key only, for deleting it.
QString SqlChaveDocumento();

// Opens `sqlDocumentos` on one document (`SqlDocumento`, or the key only); true when a stored
// document was found.
bool LeDocumento(db::Dataset& sqlDocumentos, int idgeral, bool comArquivo = true);
// Deletes a document; false when it was not there any more.
bool ExcluiDocumento(db::Dataset& sqlDocumentos, int idgeral);

// Why a file cannot be filed as a document (empty, not a PDF: no "%PDF-" header within its first
// 1024 bytes, where PDF readers look for it); an empty text when it can.
QString MotivoRecusaDocumento(QByteArrayView conteudo);
// Why a file of `tamanho` bytes is too large to be filed, held against the limit of [Documentos]
// TamanhoMaximoMB; found before the file is read.
QString MotivoTamanhoDocumento(qint64 tamanho, qint64 limite);

// What a new document holds besides its file.
struct TNovoDocumento {
  int servidor = 0;
  int tipo = 0;       // the picked type's code…
  QString nome;       // …and its name, copied
  QString corredor;   // the boxes "Nº Corredor", "Nº Pasta", "Nº Prateleira"
  QString pasta;
  QString prateleira;
  QDate validade;     // the box "Validade"; null when the document does not expire
};
// Stores a document: a new row of `sqlDocumentos` with the file whole as one binary parameter and
// ".pdf" as its extension, the key given by the database, and its validity, when it has one,
// written by an update of its own in the same transaction; `sqlDocumentos` is closed afterwards.
// The insert runs in a transaction of its own: when a cancel is asked for it meanwhile (the
// session's wait notice, a progress dialog), it is rolled back, even where the server finished
// it, and the answer is false. Throws DbError, with nothing stored, when the database fails.
bool GravaDocumento(db::Dataset& sqlDocumentos, const TNovoDocumento& novo, const QByteArray& conteudo);

// ---- Validity ------------------------------------------------------------------------------------

// How many days ahead a document counts as about to expire.
inline constexpr int DiasAvisoValidade = 30;

// Where a document stands on `hoje`: expired the day after its validity, about to expire from
// DiasAvisoValidade days before it up to that day itself.
enum class TSituacaoValidade { SemValidade, Valido, AVencer, Vencido };
TSituacaoValidade SituacaoValidade(const QDate& validade, const QDate& hoje);

// The validity of a servant's documents that have one (parameter `p1`), read beside the list.
QString SqlValidades();
// `idgeral` → `validade` of the servant's documents that have one.
QHash<int, QDate> LeValidades(db::Session& sessao, int servidor);
// Sets (or, with a null day, clears) one document's validity (parameters `V`, `I`).
QString SqlGravaValidade();
// False when the document is not there any more.
bool GravaValidade(db::Session& sessao, int idgeral, const QDate& validade);

}  // namespace velorin::staff
