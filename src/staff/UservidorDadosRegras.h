#pragma once

// What the shared record decides without a window, and what the pages share: the statements that
// load a servant, the user-name rule, the stamps, the tax number's clean-up, the end of a failed
// transaction, the file dialogs' filters.

#include "core/cpfcnpj.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <optional>

namespace velorin::db {
class Session;
}

namespace velorin::staff {

// The staff record screen's name for the rights.
inline const QString TelaServidor = QStringLiteral("frmServidor");

// The empty result a new servant starts from (NovoCadastro).
QString SqlNovoCadastro();

// Where CarregaServidor is asked for a servant: the search page's list, or the "Código" box.
enum class TOrigemCarga { Consulta, Codigo };
// The statement that selects one servant by code, and the name of its parameter.
struct TSqlCarga {
  QString sql;
  QString parametro;
};
TSqlCarga SqlCarregaServidor(TOrigemCarga origem);

// A record with no stored row yet: no code, or a code below 1.
bool RegistroNovo(const QVariant& codigo);
// A stored servant's code, or 0 when the value is none (NULL, below 1, not a number).
int CodigoGravado(const QVariant& codigo);

// The first `tamanho` characters of a text as the database counts them: a pair of surrogates is
// one and is never split.
QString CaracteresDoBanco(const QString& texto, int tamanho);

// A name or user name that holds nothing but blanks counts as not filled in.
bool Vazio(const QVariant& texto);
// The user name a save gives a record whose user name is empty: the first 15 characters of the
// name (all of it when shorter); nullopt when the record has one.
std::optional<QString> ApelidoAoSalvar(const QVariant& apelido, const QVariant& nome);

// The stamps of a save: `data_cad` for a new record, `dth_alter` at every save, both from the
// server's date and the local time of day.
struct TCarimboServidor {
  std::optional<QDate> data_cad;
  QDateTime dth_alter;
};
TCarimboServidor CarimbosAoSalvar(const QVariant& codigo, const QDate& dataServidor, const QTime& agora);

// The characters 0 to 9 of a typed tax number, in their order.
QString DigitosCPFCNPJ(const QString& texto);
// A typed tax number as the record keeps it: its digits punctuated as a CPF or CNPJ, or an empty
// text and the warning the user is to see about it (none for a text without digits).
core::TVerificacaoCPFCNPJ LimpaCPFCNPJ(const QString& texto);

// Ends a transaction of the session that failed: rolled back, unless a lost connection took it
// with it. The rollback's own failure would only hide the first one: false then, nothing thrown.
bool DesfazTransacao(db::Session& sessao);

// A file's size in megabytes as the messages show it, with one decimal ("1.126,4").
QString Megabytes(qint64 bytes);
// A limit of whole megabytes as the messages show it ("512").
QString MegabytesInteiros(qint64 bytes);

// A file dialog's filter as the system writes it ("Files | *.jpg;*.Jpeg", entries and their
// patterns after "|") in the form Qt's dialogs take ("Files  (*.jpg *.Jpeg)").
QString FiltroDialogo(const QString& filtro);

}  // namespace velorin::staff
