// What the documents page decides without a window: the list's statements and its two attempts on
// a real database, the patterns, the files refused, and storing a document whole in a transaction
// that a cancel rolls back.
#include "platform/db/dataset.h"
#include "staff/documentos/UservidorDocumentosRegras.h"
#include "support/tcp_proxy.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <QRandomGenerator>

#include <functional>

namespace {

using namespace velorin;
using db::Param;

// ---- Without a database ---------------------------------------------------------------------------

TEST(RegrasDocs, the_list_statement_of_each_attempt) {
  // The two statements differ by one space before "from". The list test below relies on that
  // difference to tell which attempt produced the rows.
  const QString comeco1 =
      QStringLiteral("select idgeral,nome,data,ext,n_corredor,n_pasta,n_prateleira  from docs  where idsvr =:p1 ");
  const QString comeco2 =
      QStringLiteral("select idgeral,nome,data,ext,n_corredor,n_pasta,n_prateleira from docs  where idsvr =:p1 ");
  const QString filtro = QStringLiteral(" and nome ilike :p2 ");
  const QString ordem = QStringLiteral(" order by idgeral desc ");
  using db::SearchAttempt;
  EXPECT_EQ(staff::SqlListaDocumentos(SearchAttempt::EndsWith, true), (QStringList{comeco1, filtro, ordem}));
  EXPECT_EQ(staff::SqlListaDocumentos(SearchAttempt::Contains, true), (QStringList{comeco2, filtro, ordem}));
  EXPECT_EQ(staff::SqlListaDocumentos(SearchAttempt::EndsWith, false), (QStringList{comeco1, ordem}));
  // Two percent signs match just what one does, so this pattern means "ends with rg".
  EXPECT_EQ(staff::BuscaDocumentos(QStringLiteral("rg")).pattern(SearchAttempt::EndsWith), QStringLiteral("%%rg"));
  EXPECT_EQ(staff::BuscaDocumentos(QStringLiteral("rg")).pattern(SearchAttempt::Contains), QStringLiteral("%rg%"));
  // The backslash typed is doubled so that ilike takes it as a plain character, while the typed
  // underscore and percent sign stay wildcards.
  EXPECT_EQ(staff::BuscaDocumentos(QStringLiteral("a\\b_%")).pattern(SearchAttempt::EndsWith),
            QStringLiteral("%%a\\\\b_%"));
}

// Covers what a stored name or extension could do to a file name: a slash becomes an underscore,
// CON, a device name on Windows, gets one in front, and an empty name or an extension that is
// really a path falls back to a default.
TEST(ArquivosDocs, the_name_an_export_proposes_is_made_safe) {
  EXPECT_EQ(staff::NomeExportacao(QStringLiteral("Título de Eleitor"), QStringLiteral(".pdf")),
            QStringLiteral("Título de Eleitor.pdf"));
  EXPECT_EQ(staff::NomeExportacao(QStringLiteral("RG/CPF"), QStringLiteral(".pdf")), QStringLiteral("RG_CPF.pdf"));
  EXPECT_EQ(staff::NomeExportacao(QStringLiteral("CON"), QStringLiteral(".pdf")), QStringLiteral("_CON.pdf"));
  EXPECT_EQ(staff::NomeExportacao(QVariant(), QVariant()), QStringLiteral("Documento.pdf"));
  EXPECT_EQ(staff::NomeExportacao(QStringLiteral("RG"), QStringLiteral("/..")), QStringLiteral("RG.pdf"));
}

// A PDF reader looks for the header within the first 1024 bytes: what it reads is taken.
struct ArquivoPdf {
  const char* name;
  QByteArray conteudo;
  QString motivo;  // empty: taken
};
// Without this GoogleTest prints a parameter of an unknown type as raw bytes. The name is enough
// to find the case.
void PrintTo(const ArquivoPdf& c, std::ostream* os) { *os << c.name; }

class RecusaPdf : public ::testing::TestWithParam<ArquivoPdf> {};

// The reason for refusal is itself the result, so an empty text means the file is accepted.
TEST_P(RecusaPdf, a_file_is_taken_as_a_pdf_reader_takes_it) {
  EXPECT_EQ(staff::MotivoRecusaDocumento(GetParam().conteudo), GetParam().motivo);
}

const QString kNaoPdf = QStringLiteral("O arquivo escolhido não é um documento PDF.");

// The mark "%PDF-" takes five bytes. After 1019 bytes of preamble it ends exactly at byte 1024 and
// is found; after 1020 it ends one byte too late and the file is refused. The mark without its
// dash is not enough either.
INSTANTIATE_TEST_SUITE_P(
    Arquivos, RecusaPdf,
    ::testing::Values(
        ArquivoPdf{"header_first", "%PDF-1.7\n%\xE2\xE3", {}},
        ArquivoPdf{"a_byte_order_mark_before_the_header", "\xEF\xBB\xBF%PDF-1.4\n", {}},
        ArquivoPdf{"a_blank_line_before_the_header", "\r\n%PDF-1.4\n", {}},
        ArquivoPdf{"a_scanners_preamble", QByteArray(1019, 'x') + "%PDF-1.5\n", {}},
        ArquivoPdf{"a_header_past_the_first_1024_bytes", QByteArray(1020, 'x') + "%PDF-1.5\n", kNaoPdf},
        ArquivoPdf{"empty", "", QStringLiteral("O arquivo escolhido está vazio.")},
        ArquivoPdf{"a_zip", "PK\x03\x04", kNaoPdf},
        ArquivoPdf{"no_version_after_the_mark", "%PDF", kNaoPdf}),
    [](const auto& c) { return std::string(c.param.name); });

// ---- On the database --------------------------------------------------------------------------------

class Docs : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Without this check the inserts below would run with no database after a skipped or failed
    // base SetUp.
    if (IsSkipped() || HasFatalFailure()) return;
    servidor = inserir(QStringLiteral("servidores"), QStringLiteral("ANA"));
    outro = inserir(QStringLiteral("servidores"), QStringLiteral("BRUNO"));
    tipo = inserir(QStringLiteral("tipo_docs"), QStringLiteral("RG"));
  }
  int inserir(const QString& tabela, const QString& nome) {
    // The table name is placed in the text because it cannot be bound. The code the database
    // assigned comes back from the same statement.
    return scalar(QStringLiteral("insert into %1 (nome) values (:n) returning codigo").arg(tabela),
                  {{QStringLiteral("n"), Param::text(nome)}})
        .toInt();
  }
  // A document stored directly, its file a few bytes.
  int documento(int dono, const QString& nome) {
    // This goes past GravaDocumento, so the list tests do not depend on the storing code. The new
    // idgeral is returned, and the list is ordered by it.
    return scalar(QStringLiteral("insert into docs (idsvr, nome, doc, ext) values (:s, :n, '\\x25504446', '.pdf') "
                                 "returning idgeral"),
                  {{QStringLiteral("s"), Param::integer(dono)}, {QStringLiteral("n"), Param::text(nome)}})
        .toInt();
  }
  int documentos() { return scalar(QStringLiteral("select count(*) from docs")).toInt(); }
  // A valid document for the tests to change one field of. The shelf and the validity are left
  // null, so storing it also covers a place only partly filled in.
  staff::TNovoDocumento novo() const {
    return {.servidor = servidor, .tipo = tipo, .nome = QStringLiteral("RG"), .corredor = QStringLiteral("C-3"),
            .pasta = QStringLiteral("P 12"), .prateleira = QString(), .validade = QDate()};
  }
  // The fixed seed gives the same bytes on every run. They range from 0 to 255, so zero bytes and
  // bytes that are no valid text are included. The nine bytes of the header replace the first
  // nine, which keeps the length as long as the size asked for is at least nine.
  static QByteArray pdf(qsizetype tamanho) {
    QByteArray b(tamanho, Qt::Uninitialized);
    QRandomGenerator gerador(7);
    for (char& c : b) c = static_cast<char>(gerador.bounded(256));
    b.replace(0, 9, "%PDF-1.4\n");
    return b;
  }

  // The codes of two servants and one document type, set in SetUp. The second servant's documents
  // must stay out of the first one's list.
  int servidor = 0;
  int outro = 0;
  int tipo = 0;
};

struct Busca {
  const char* name;
  QString filtro;
  QStringList nomes;  // in the order listed
  // With a filter, the list tries names ending with the text first and names containing it second.
  // When neither finds a row, the second attempt is the one left in the dataset.
  db::SearchAttempt tentativa;  // the attempt that listed them
};
void PrintTo(const Busca& b, std::ostream* os) { *os << b.name; }

class ListaDocs : public Docs, public ::testing::WithParamInterface<Busca> {};

// The documents are stored oldest first, so the list has to give them in reverse. One more RG
// belongs to the other servant and would show up as an extra row if the owner were not part of the
// condition.
TEST_P(ListaDocs, lists_the_servants_documents_that_fit_newest_first) {
  const Busca& b = GetParam();
  for (const char* nome : {"RG", "CPF", "RG", "CERTIDAO DE NASCIMENTO", "Título de Eleitor"})
    documento(servidor, QString::fromUtf8(nome));
  documento(outro, QStringLiteral("RG"));
  db::Dataset sqlcondoc(*session);
  staff::ListaDocumentos(sqlcondoc, servidor, b.filtro);
  QStringList nomes;
  for (int r = 0; r < sqlcondoc.rowCount(); ++r) nomes << sqlcondoc.value(r, sqlcondoc.fieldIndex(QStringLiteral("nome"))).toString();
  EXPECT_EQ(nomes, b.nomes);
  // The text of the statement left in the dataset tells which attempt ran last, since the two
  // texts are not equal.
  EXPECT_EQ(sqlcondoc.query().sql(), staff::SqlListaDocumentos(b.tentativa, !b.filtro.isEmpty()));
  EXPECT_EQ(sqlcondoc.fieldNames(), (QStringList{QStringLiteral("idgeral"), QStringLiteral("nome"), QStringLiteral("data"),
                                                 QStringLiteral("ext"), QStringLiteral("n_corredor"),
                                                 QStringLiteral("n_pasta"), QStringLiteral("n_prateleira")}))
      << "the list never reads the file";
}

// "rg" ends two names, so the first attempt is enough. "nasc" stands inside CERTIDAO DE NASCIMENTO
// but ends no name, so the second attempt finds it. "_g" fits RG because the underscore stands for
// any one character. An empty filter uses the statement without a pattern.
INSTANTIATE_TEST_SUITE_P(
    Filtros, ListaDocs,
    ::testing::Values(
        Busca{"empty_lists_all_of_the_servant", QString(),
              {QStringLiteral("Título de Eleitor"), QStringLiteral("CERTIDAO DE NASCIMENTO"), QStringLiteral("RG"),
               QStringLiteral("CPF"), QStringLiteral("RG")}, db::SearchAttempt::EndsWith},
        Busca{"lower_case_finds_the_name_that_ends_with_it", QStringLiteral("rg"),
              {QStringLiteral("RG"), QStringLiteral("RG")}, db::SearchAttempt::EndsWith},
        Busca{"the_end_of_a_name_in_other_letters", QStringLiteral("ELEITOR"), {QStringLiteral("Título de Eleitor")}, db::SearchAttempt::EndsWith},
        Busca{"a_middle_part_found_by_the_second_attempt", QStringLiteral("nasc"),
              {QStringLiteral("CERTIDAO DE NASCIMENTO")}, db::SearchAttempt::Contains},
        Busca{"a_typed_underscore_is_a_wildcard", QStringLiteral("_g"), {QStringLiteral("RG"), QStringLiteral("RG")}, db::SearchAttempt::EndsWith},
        Busca{"a_backslash_is_only_a_character", QStringLiteral("\\"), {}, db::SearchAttempt::Contains},
        Busca{"nothing_that_fits", QStringLiteral("CNH"), {}, db::SearchAttempt::Contains}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Docs, a_document_is_stored_byte_for_byte_with_its_place_in_the_archive) {
  // One mebibyte of mixed bytes, so a wrong escape, a text conversion or a cut at a zero byte
  // would show.
  const QByteArray conteudo = pdf(1 << 20);
  db::Dataset sqlDocumentos(*session);
  ASSERT_TRUE(staff::GravaDocumento(sqlDocumentos, novo(), conteudo));
  EXPECT_FALSE(sqlDocumentos.isOpen()) << "closed after the attach";
  const db::Result r = sql(QStringLiteral(
      "select doc, idsvr, idtipo, nome, ext, n_corredor, n_pasta, n_prateleira, data = current_date, idgeral > 0 from docs"));
  ASSERT_EQ(r.rowCount(), 1);
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both files in full when they
  // differ.
  EXPECT_TRUE(r.value(0, 0).toByteArray() == conteudo) << "the file whole";
  EXPECT_EQ(r.value(0, 1).toInt(), servidor);
  EXPECT_EQ(r.value(0, 2).toInt(), tipo);
  EXPECT_EQ(r.value(0, 3).toString(), QStringLiteral("RG"));
  EXPECT_EQ(r.value(0, 4).toString(), QStringLiteral(".pdf"));
  EXPECT_EQ(r.value(0, 5).toString(), QStringLiteral("C-3"));
  EXPECT_EQ(r.value(0, 6).toString(), QStringLiteral("P 12"));
  EXPECT_EQ(r.value(0, 7).toString(), QString());
  EXPECT_TRUE(r.value(0, 8).toBool()) << "the day given by the database";
  EXPECT_TRUE(r.value(0, 9).toBool());
  // An idle session shows that the attach ended its own transaction. One left open would hold its
  // locks and take in the statements that follow.
  EXPECT_EQ(PQtransactionStatus(session->handle()), PQTRANS_IDLE);

  const int idgeral = scalar(QStringLiteral("select idgeral from docs")).toInt();
  ASSERT_TRUE(staff::LeDocumento(sqlDocumentos, idgeral));
  EXPECT_TRUE(sqlDocumentos.rawBytes(QStringLiteral("doc")) == conteudo);
  // With false as the last argument only the key is read, which is enough to know that the
  // document is still there.
  ASSERT_TRUE(staff::LeDocumento(sqlDocumentos, idgeral, false));
  EXPECT_EQ(sqlDocumentos.fieldNames(), QStringList{QStringLiteral("idgeral")}) << "deleting reads no file";
  EXPECT_TRUE(staff::ExcluiDocumento(sqlDocumentos, idgeral));
  EXPECT_EQ(documentos(), 0);
  // A row already gone is reported by the return value and not by an exception, so the caller can
  // tell the user about it.
  EXPECT_FALSE(staff::ExcluiDocumento(sqlDocumentos, idgeral)) << "gone already";
  EXPECT_FALSE(staff::LeDocumento(sqlDocumentos, idgeral));
}

TEST_F(Docs, a_refused_insert_stores_nothing_and_leaves_no_transaction_open) {
  db::Dataset sqlDocumentos(*session);
  staff::TNovoDocumento semDono = novo();
  // No servant has this code, so the database itself refuses the row and the error comes in the
  // middle of the transaction.
  semDono.servidor = outro + 1000;
  EXPECT_THROW(staff::GravaDocumento(sqlDocumentos, semDono, pdf(100)), db::DbError);
  EXPECT_EQ(PQtransactionStatus(session->handle()), PQTRANS_IDLE);
  EXPECT_FALSE(sqlDocumentos.isOpen());
  ASSERT_TRUE(staff::GravaDocumento(sqlDocumentos, novo(), pdf(100))) << "the next attach works";
  EXPECT_EQ(documentos(), 1);
}

// Asks the session to cancel the statement once it waits, and does `depois` then.
class Cancela : public db::WaitHook {
 public:
  explicit Cancela(std::function<void()> depois = {}) : m_depois(std::move(depois)) {}
  void waiting(db::Session& s, std::chrono::milliseconds) override {
    // The hook may be called many times during one wait. Only the first call cancels; the later
    // ones just add to the count.
    if (vezes++ > 0) return;
    // The cancel goes out before the callback. In the proxy test the callback lets the held answer
    // through, so the other order could end the statement before the cancel was asked for.
    s.cancel();
    if (m_depois) m_depois();
  }
  void waitEnded(db::Session&) override {}
  // A count above zero also proves that the statement waited at all.
  int vezes = 0;

 private:
  std::function<void()> m_depois;
};

// A second session holds an exclusive lock on the table, which blocks the insert but not plain
// reads. The insert therefore waits until the hook cancels it.
TEST_F(Docs, a_cancel_while_the_insert_waits_stores_nothing) {
  const std::unique_ptr<db::Session> bloqueio = database->connect();
  bloqueio->execRaw(QStringLiteral("begin"));
  bloqueio->execRaw(QStringLiteral("lock table docs in exclusive mode"));
  Cancela cancela;
  session->setWaitHook(&cancela);
  db::Dataset sqlDocumentos(*session);
  EXPECT_FALSE(staff::GravaDocumento(sqlDocumentos, novo(), pdf(1000)));
  // The session outlives this local hook, so it must not keep a pointer to it.
  session->setWaitHook(nullptr);
  // If the insert had not waited, the hook would never have run and the checks below would say
  // nothing about a cancel.
  EXPECT_EQ(cancela.vezes > 0, true) << "precondition: the insert waited";
  bloqueio->execRaw(QStringLiteral("rollback"));
  EXPECT_EQ(documentos(), 0);
  EXPECT_EQ(PQtransactionStatus(session->handle()), PQTRANS_IDLE);
}

TEST_F(Docs, a_cancel_the_server_came_too_late_for_still_stores_nothing) {
  // The insert reaches the server whole (it fits one piece the proxy forwards) and is carried
  // out; its answer is held while the user cancels, and the cancel reaches a server that has
  // nothing to cancel any more, as when it came while the file was still on its way.
  test::TcpProxy proxy(test::TestCluster::get().host, test::TestCluster::get().port);
  // Declared after the proxy, so the session is closed before the proxy it runs through goes away.
  db::Session viaProxy;
  viaProxy.open(proxy.route(database->params()));
  proxy.on("insert into", test::TcpProxy::Action::FreezeAfter);
  Cancela cancela([&] { proxy.pass(); });
  viaProxy.setWaitHook(&cancela);
  db::Dataset sqlDocumentos(viaProxy);
  // The server did carry out the insert here. The result can be false with nothing stored only if
  // the transaction is rolled back and not committed once the answer arrives.
  EXPECT_FALSE(staff::GravaDocumento(sqlDocumentos, novo(), pdf(2000)));
  ASSERT_TRUE(proxy.triggered());
  // Counted outside the proxied session, so a row that was merely not yet committed is not the
  // question: the idle check below settles that.
  EXPECT_EQ(documentos(), 0);
  EXPECT_EQ(PQtransactionStatus(viaProxy.handle()), PQTRANS_IDLE);
  viaProxy.setWaitHook(nullptr);
  ASSERT_TRUE(staff::GravaDocumento(sqlDocumentos, novo(), pdf(100))) << "the session goes on";
  EXPECT_EQ(documentos(), 1);
}

}  // namespace
