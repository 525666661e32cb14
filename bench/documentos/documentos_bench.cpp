// The documents page with 10 MB and 100 MB PDF files: attaching one (the file read whole, stored
// in its transaction) beside raw libpq's binary insert of the same file, and exporting one (read
// from the database, written whole) beside raw libpq's fetch written to a file; throughput ratios
// and peak heap as a multiple of the file. Then the list of a servant with 1,000 documents, shown
// in the page's grid, beside the same statement through raw libpq.
#include "benchutil.h"
#include "modules.h"

#include "platform/db/dataset.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/prompts.h"
#include "registries/utipodoc.h"
#include "staff/Uservidor.h"
#include "staff/documentos/UservidorDocumentos.h"

#include <libpq-fe.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace velorin;

namespace {

// The file dialogs answered with the files of the run; boxes only counted.
class Respostas : public ui::Prompts {
 public:
  QString abrir, salvar;
  int avisos = 0;
  void notice(const QString&) override { ++avisos; }
  void information(const QString&) override { ++avisos; }
  bool confirm(const QString&, const QString&) override { return true; }
  ui::Answer askYesNoCancel(const QString&, const QString&) override { return ui::Answer::Yes; }
  void error(const QString&, const QString& text) override {
    std::fprintf(stderr, "error: %s\n", qPrintable(text));
    std::exit(1);
  }
  QString openFileName(const QString&, const QString&, const QString&) override { return abrir; }
  QString saveFileName(const QString&, const QString&, const QString&) override { return salvar; }
};

QByteArray pdf(qsizetype bytes) {
  QByteArray b(bytes, Qt::Uninitialized);
  QRandomGenerator(11).fillRange(reinterpret_cast<quint32*>(b.data()), b.size() / 4);
  b.replace(0, 9, "%PDF-1.7\n");
  return b;
}

QByteArray lerCru(const QString& caminho) {
  QByteArray b;
  std::FILE* f = std::fopen(caminho.toLocal8Bit().constData(), "rb");
  if (!f) std::exit(1);
  std::fseek(f, 0, SEEK_END);
  b.resize(std::ftell(f));
  std::fseek(f, 0, SEEK_SET);
  if (std::fread(b.data(), 1, static_cast<size_t>(b.size()), f) != static_cast<size_t>(b.size())) std::exit(1);
  std::fclose(f);
  return b;
}

int inteiro(PGconn* c, const char* sql) {
  PGresult* r = PQexec(c, sql);
  const int v = QByteArray(PQgetvalue(r, 0, 0)).toInt();
  PQclear(r);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString conninfo = bench::benchConninfo();
  bench::Modules modulos(conninfo);
  if (!modulos.isOpen()) return 1;
  Respostas respostas;
  ui::setPrompts(&respostas);
  PGconn* raw = modulos.raw();  // one connection for both paths

  bench::execOrDie(raw, "insert into servidores (nome, apelido) values ('SERVIDORA DOS DOCUMENTOS', 'DOCS')");
  bench::execOrDie(raw, "insert into tipo_docs (nome) values ('CERTIDAO')");
  const int servidor = inteiro(raw, "select max(codigo) from servidores");
  const int tipo = inteiro(raw, "select max(codigo) from tipo_docs");
  registries::DadosTipoDocs = {true, tipo, QStringLiteral("CERTIDAO")};

  staff::TfrmServidor frm;
  frm.show();
  bench::waitExposed(frm);
  frm.Dados->CarregaServidor(servidor);
  frm.MostrarPagina(staff::TPagina::Documentos);
  staff::TPaginaDocs* docs = frm.TabDocs;

  std::printf("\nDocuments: the page's attach and export beside raw libpq (median ms; throughput ratio = raw time / "
              "ours; peak heap above the baseline as a multiple of the file)\n");
  std::printf("%-6s %-7s %9s %9s %7s %11s %11s  %s\n", "MB", "", "ours", "libpq", "ratio", "peak ours", "peak libpq",
              "time ours / libpq [min median max of the runs]");
  for (const int mb : {10, 100}) {
    const int runs = mb == 10 ? 9 : 5;
    const QString origem = modulos.homeFile(QStringLiteral("origem.pdf"));
    {
      QFile f(origem);
      if (!f.open(QIODevice::WriteOnly) || f.write(pdf(qsizetype(mb) << 20)) != (qsizetype(mb) << 20)) return 1;
    }
    const double arquivo = double(qint64(mb) << 20);
    respostas.abrir = origem;

    // Attaching: ours through the page (file read whole with its progress, the transaction), raw
    // the file read and one binary insert. Each attach is deleted again, outside the timing.
    std::vector<int> anexados;
    auto anexarNosso = [&] {
      docs->AnexaDocumento();
      anexados.push_back(inteiro(raw, "select max(idgeral) from docs"));
    };
    auto anexarCru = [&] {
      const QByteArray b = lerCru(origem);
      const QByteArray s = QByteArray::number(servidor), t = QByteArray::number(tipo);
      const char* values[] = {b.constData(), s.constData(), t.constData()};
      const int lengths[] = {int(b.size()), 0, 0};
      const int formats[] = {1, 0, 0};
      PGresult* r = PQexecParams(raw,
                                 "insert into docs (doc, idsvr, idtipo, nome, ext, n_pasta, n_corredor, n_prateleira) "
                                 "values ($1, $2, $3, 'CERTIDAO', '.pdf', '', '', '') returning idgeral",
                                 3, nullptr, values, lengths, formats, 1);
      if (PQresultStatus(r) != PGRES_TUPLES_OK) std::exit(1);
      PQclear(r);
      anexados.push_back(inteiro(raw, "select max(idgeral) from docs"));
    };
    const auto limpar = [&] {
      bench::execOrDie(raw, "delete from docs");
      anexados.clear();
    };
    const bench::Pair anexo = bench::medianPair(runs, [&] { anexarNosso(); }, [&] { anexarCru(); });
    limpar();
    auto picoDe = [&](const std::function<void()>& f) {
      bench::resetPeakHeap();
      const long long base = bench::currentHeap();
      f();
      return double(bench::peakHeap() - base) / arquivo;
    };
    const double picoAnexoNosso = picoDe(anexarNosso);
    const double picoAnexoCru = picoDe(anexarCru);
    limpar();

    // Exporting one stored document: ours through the page (the selected row read, written whole),
    // raw the same statement and its value written to a file.
    anexarNosso();
    docs->ListaDocumentos(QString());
    const int idgeral = anexados.back();
    const QString destino = modulos.homeFile(QStringLiteral("exportado.pdf"));
    const QString destinoCru = modulos.homeFile(QStringLiteral("exportado-cru.pdf"));
    respostas.salvar = destino;
    auto exportarNosso = [&] { docs->ExportarDocumentoClick(); };
    auto exportarCruDe = [&](bool noDisco) {
      const QByteArray id = QByteArray::number(idgeral);
      const char* values[] = {id.constData()};
      PGresult* r = PQexecParams(raw, "select * from docs where idgeral =$1", 1, nullptr, values, nullptr, nullptr, 1);
      const int col = PQfnumber(r, "doc");
      std::FILE* f = std::fopen(destinoCru.toLocal8Bit().constData(), "wb");
      if (!f || std::fwrite(PQgetvalue(r, 0, col), 1, size_t(PQgetlength(r, 0, col)), f) != size_t(PQgetlength(r, 0, col)))
        std::exit(1);
      // Ours hands the user "Documento Salvo" only once the file is on the disk (flushed, then
      // renamed over the name chosen); the second baseline does the same flush.
      if (noDisco && (std::fflush(f) != 0 || ::fsync(fileno(f)) != 0)) std::exit(1);
      std::fclose(f);
      PQclear(r);
    };
    auto exportarCru = [&] { exportarCruDe(false); };
    const int avisosAntes = respostas.avisos;
    const bench::Pair exporta = bench::medianPair(runs, exportarNosso, exportarCru);
    const bench::Pair exportaNoDisco = bench::medianPair(runs, exportarNosso, [&] { exportarCruDe(true); });
    docs->sqlDocumentos->close();  // the last document read is not part of the baseline
    const double picoExportaNosso = picoDe(exportarNosso);
    const double picoExportaCru = picoDe(exportarCru);
    if (respostas.avisos - avisosAntes != 2 * runs + 3 || lerCru(destino) != lerCru(origem)) {
      std::fprintf(stderr, "the export is not the file attached\n");
      return 1;
    }
    docs->sqlDocumentos->close();
    limpar();

    std::printf("%-6d %-7s %9.1f %9.1f %7.3f %10.2f× %10.2f×  %s\n", mb, "attach", anexo.ours, anexo.raw,
                anexo.ours > 0 ? anexo.raw / anexo.ours : 0.0, picoAnexoNosso, picoAnexoCru, bench::ratioText(anexo).c_str());
    std::printf("%-6d %-7s %9.1f %9.1f %7.3f %10.2f× %10.2f×  %s\n", mb, "export", exporta.ours, exporta.raw,
                exporta.ours > 0 ? exporta.raw / exporta.ours : 0.0, picoExportaNosso, picoExportaCru,
                bench::ratioText(exporta).c_str());
    std::printf("%-6d %-7s %9.1f %9.1f %7.3f   (libpq's file flushed to the disk too, as ours is)  %s\n", mb, "export",
                exportaNoDisco.ours, exportaNoDisco.raw,
                exportaNoDisco.ours > 0 ? exportaNoDisco.raw / exportaNoDisco.ours : 0.0,
                bench::ratioText(exportaNoDisco).c_str());
  }

  // The list: 1,000 documents of one servant, each with a file of 100 KB that the list never reads.
  bench::execOrDie(raw,
                   "insert into docs (idsvr, idtipo, nome, doc, ext, n_corredor, n_pasta, n_prateleira)\n"
                   "select (select max(codigo) from servidores), (select max(codigo) from tipo_docs),\n"
                   "'CERTIDAO ' || i, decode(repeat(md5(i::text), 6400), 'hex'), '.pdf', 'C' || i % 9, 'P' || i,\n"
                   "'E' || i % 5 from generate_series(1, 1000) i");
  bench::settle(raw, "docs");
  int linhas = 0;
  auto listaNossa = [&] {
    docs->ListaDocumentos(QString());
    docs->DBGrid2->repaint();
    linhas = docs->DBGrid2->model()->rowCount();
  };
  auto listaCrua = [&] {
    const QByteArray s = QByteArray::number(servidor);
    const char* values[] = {s.constData()};
    PGresult* r = PQexecParams(raw,
                               "select idgeral,nome,data,ext,n_corredor,n_pasta,n_prateleira  from docs  where idsvr =$1 "
                               "\n order by idgeral desc ",
                               1, nullptr, values, nullptr, nullptr, 1);
    linhas = PQntuples(r);
    PQclear(r);
  };
  const bench::Pair lista = bench::medianPair(21, listaNossa, listaCrua);
  std::printf("\nList of %d documents of one servant (100 KB files never read), shown in the grid: %.2f ms "
              "(target < 20 ms %s); the statement through raw libpq %.2f ms; ratio %s\n",
              linhas, lista.ours, lista.ours < 20.0 ? "ok" : "MISSED", lista.raw, bench::ratioText(lista).c_str());
  ui::setPrompts(nullptr);
  return 0;
}
