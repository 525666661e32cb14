// The staff record screen loading a servant with a 5 MB photo: from the code typed into "Código"
// (and Tab) until the record and its three lists are shown (what the load changed painted, as the
// event loop paints it; the whole window's repaint is timed apart), beside the same statements through raw
// libpq on the same connection; then until the photo shows as well (decoded in the background),
// beside those statements plus one decode of the photo. Also the opening of the screen, and how
// often the photo is decoded per load. Goal: the record and lists within 1.3 times the raw
// statements with an office's lists, within 1.5 times with 100,000 job titles. The tables are
// vacuumed after each fill.
#include "benchutil.h"
#include "modules.h"

#include "core/sessao.h"
#include "platform/image/photo.h"
#include "platform/ui/fieldform.h"
#include "platform/ui/pictureframe.h"
#include "staff/Uservidor.h"
#include "staff/cadastro/UservidorCadastro.h"
#include "staff/cadastro/UservidorLogin.h"

#include <libpq-fe.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velorin;

namespace {

constexpr int kRuns = 21;

constexpr int kLargura = 4000;
constexpr int kAltura = 3000;

void preencher(PGconn* c, const QByteArray& foto) {
  bench::execOrDie(c, "insert into cargo (nome) select 'CARGO ' || i from generate_series(1, 300) i");
  bench::execOrDie(c, "insert into setor (nome) select 'SETOR ' || i from generate_series(1, 80) i");
  bench::execOrDie(c, "insert into secretaria (nome) select 'SECRETARIA ' || i from generate_series(1, 40) i");
  const QByteArray armazenada = image::encodePhoto(foto);
  const char* values[] = {armazenada.constData()};
  const int lengths[] = {static_cast<int>(armazenada.size())};
  const int formats[] = {1};
  PGresult* r = PQexecParams(c,
                             "insert into servidores (nome, apelido, idcargo, idsetor, idsecr, idsecr_atuacao, imagem) "
                             "values ('SERVIDOR COM FOTO', 'FOTO', 7, 3, 2, 5, $1)",
                             1, nullptr, values, lengths, formats, 1);
  if (PQresultStatus(r) != PGRES_COMMAND_OK) {
    std::fprintf(stderr, "%s\n", PQresultErrorMessage(r));
    std::exit(1);
  }
  PQclear(r);
  for (const char* tabela : {"cargo", "setor", "secretaria", "servidores"}) bench::settle(c, tabela);
}

// The four statements of a load, as the screen runs them (binary results).
int consultasCruas(PGconn* c, int codigo, QByteArray* foto) {
  const QByteArray texto = QByteArray::number(codigo);
  const char* values[] = {texto.constData()};
  int linhas = 0;
  PGresult* r = PQexecParams(c, "select * from servidores where codigo = $1", 1, nullptr, values, nullptr, nullptr, 1);
  linhas += PQntuples(r);
  if (foto) {
    const int col = PQfnumber(r, "imagem");
    *foto = QByteArray(PQgetvalue(r, 0, col), PQgetlength(r, 0, col));
  }
  PQclear(r);
  for (const char* lista : {"select codigo,nome from cargo order by codigo", "select * from setor order by codigo",
                            "select * from secretaria order by codigo"}) {
    r = PQexecParams(c, lista, 0, nullptr, nullptr, nullptr, nullptr, 1);
    linhas += PQntuples(r);
    PQclear(r);
  }
  return linhas;
}

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString conninfo = bench::benchConninfo();
  const bench::OwnDatabase banco("velorin_bench_servidor");
  bench::Modules modulos(banco.conninfo());
  if (!modulos.isOpen()) return 1;
  PGconn* raw = modulos.raw();  // one connection for both paths
  const QByteArray foto = bench::cameraPhoto(kLargura, kAltura, 5 * 1024 * 1024);
  preencher(raw, foto);
  PGresult* r = PQexec(raw, "select max(codigo) from servidores");
  const int codigo = QByteArray(PQgetvalue(r, 0, 0)).toInt();
  PQclear(r);

  // Opening the screen: created, shown and painted, as "SERVIDOR" does it.
  std::vector<double> abertura;
  for (int i = 0; i < 5; ++i) {
    QElapsedTimer t;
    t.start();
    staff::TfrmServidor tela;
    tela.show();
    tela.repaint();
    abertura.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
  }

  staff::TfrmServidor frm;
  frm.show();
  if (!QTest::qWaitForWindowExposed(&frm)) return 1;
  frm.activateWindow();
  for (int i = 0; i < 100 && QApplication::activeWindow() != &frm; ++i) QTest::qWait(10);
  staff::TPaginaCadastro* cad = frm.TabCadastro;
  auto* foto_ = cad->TabLogin->Campos->binding<ui::PictureBinding>(QStringLiteral("imagem"));
  int decodificadas = 0;
  QObject::connect(foto_, &ui::PictureBinding::pictureChanged, [&](const QImage& i) { decodificadas += !i.isNull(); });

  int decodificadasPorCarga = -1;
  // A load measured at the lists' size in the database: what an office has, then a job-title
  // list far longer than any office keeps.
  const auto medir = [&](double meta) -> bool {
    std::vector<double> tela, telaComFoto, cru, cruComFoto, janela;
    int linhas = 0;
    // Each timed path starts from the same state: the connection just used, nothing pending.
    const auto aquecer = [&] {
      QApplication::processEvents();
      PQclear(PQexec(raw, "select 1"));
    };
    const auto pelaTela = [&] {
      frm.Dados->NovoCadastro();  // the code box takes a code
      cad->DBEditCodigo->setFocus();
      aquecer();
      decodificadas = 0;
      QElapsedTimer t;
      t.start();
      cad->DBEditCodigo->setText(QString::number(codigo));
      QTest::keyClick(cad->DBEditCodigo, Qt::Key_Tab);
      // What the load changed painted, as the event loop paints it next.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
      tela.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
      while (foto_->isDecoding()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      foto_->frame()->repaint();
      telaComFoto.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
      decodificadasPorCarga = std::max(decodificadasPorCarga, decodificadas);
      t.restart();
      frm.repaint();
      janela.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
      return cad->DBEditNome->text() == QLatin1String("SERVIDOR COM FOTO") && !foto_->frame()->image().isNull();
    };
    const auto cruas = [&] {
      aquecer();
      QElapsedTimer t;
      t.start();
      linhas = consultasCruas(raw, codigo, nullptr);
      cru.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    };
    // Interleaved, in turns of either order, so that both see the same state of the machine.
    for (int i = 0; i < kRuns; ++i) {
      if (i % 2) cruas();
      if (!pelaTela()) {
        std::fprintf(stderr, "the servant was not shown\n");
        return false;
      }
      if (i % 2 == 0) cruas();
    }
    // The least work that shows the photo as well: the statements and one decode of the whole photo.
    for (int i = 0; i < kRuns; ++i) {
      aquecer();
      QElapsedTimer t;
      t.start();
      QByteArray armazenada;
      consultasCruas(raw, codigo, &armazenada);
      const QImage imagem = image::decodePhoto(armazenada);
      cruComFoto.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
      if (imagem.isNull()) return false;
    }

    const bench::Pair registro = bench::pairOf(tela, cru);
    const bench::Pair comFoto = bench::pairOf(telaComFoto, cruComFoto);
    std::printf("\nStaff record: code typed and Tab until the record and lists are shown (the photo is decoded in the "
                "background) vs raw libpq; photo %.1f MB (%dx%d JPEG), %d list rows; median ms of %d runs; ratio [min "
                "median max of the runs]\n",
                static_cast<double>(foto.size()) / (1024.0 * 1024.0), kLargura, kAltura, linhas - 1, kRuns);
    std::printf("%-44s %10s %10s %29s  %s\n", "screen", "ms", "libpq ms", "ratio", "goal");
    std::printf("%-44s %10.2f %10.2f %29s  %s\n", "record and lists shown / the four statements", registro.ours,
                registro.raw, bench::ratioText(registro).c_str(), bench::verdict(registro.ratio(), meta).c_str());
    std::printf("%-44s %10.2f %10.2f %29s\n", "photo shown too / statements + one decode", comFoto.ours, comFoto.raw,
                bench::ratioText(comFoto).c_str());
    std::printf("(the whole window repainted besides, all its fields and frames, not only what the load changed: %.2f ms)\n",
                mediana(janela));
    return true;
  };
  if (!medir(1.3)) return 1;
  bench::execOrDie(raw, "insert into cargo (nome) select 'CARGO ' || i from generate_series(301, 100000) i");
  bench::settle(raw, "cargo");
  if (!medir(1.5)) return 1;

  std::printf("opening the screen (created, shown, painted): %.2f ms\n", mediana(abertura));
  std::printf("photo decoded per load: %d%s\n", decodificadasPorCarga, decodificadasPorCarga == 1 ? "" : "  (expected 1)");
  return 0;
}
