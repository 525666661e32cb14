// The LOGIN window opened with a remembered code, as the start-up shows it, for a user whose
// record holds a 12-megapixel camera photo beside a user without one, in interleaved turns: from
// its creation until it is painted with the user's name, and until the photo (decoded away from
// the window) is painted too; and the process's heap at its peak while the window opens. Beside
// them, for scale, the lookup statement through raw libpq and the photo decoded whole. Goal: with
// the photo within 1.3 times the opening without one, and under 60 MiB of heap.
#include "benchutil.h"
#include "modules.h"

#include "access/Ulogin.h"
#include "core/configuracao.h"
#include "platform/image/photo.h"

#include <libpq-fe.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velorin;

namespace {

constexpr int kRuns = 21;
constexpr int kLargura = 4000;
constexpr int kAltura = 3000;
constexpr double kMetaRazao = 1.3;
constexpr double kMetaMiB = 60;

int inserir(PGconn* c, const char* apelido, const QByteArray& armazenada) {
  const char* values[] = {apelido, armazenada.isNull() ? nullptr : armazenada.constData()};
  const int lengths[] = {0, static_cast<int>(armazenada.size())};
  const int formats[] = {0, 1};
  PGresult* r = PQexecParams(c,
                             "insert into servidores (nome, apelido, senha, imagem) "
                             "values ('SERVIDOR ' || $1::text, $1::text, 'X', $2) returning codigo",
                             2, nullptr, values, lengths, formats, 0);
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    std::fprintf(stderr, "%s\n", PQresultErrorMessage(r));
    std::exit(1);
  }
  const int codigo = QByteArray(PQgetvalue(r, 0, 0)).toInt();
  PQclear(r);
  return codigo;
}

// The lookup the window runs when it opens, through raw libpq (binary result, the photo's bytes
// read).
qsizetype consultaCrua(PGconn* c, int codigo) {
  const QByteArray texto = QByteArray::number(codigo);
  const char* values[] = {texto.constData()};
  PGresult* r = PQexecParams(c, "select codigo,apelido,senha,imagem  from servidores where codigo=$1", 1, nullptr,
                             values, nullptr, nullptr, 1);
  const qsizetype bytes = PQntuples(r) ? PQgetlength(r, 0, 3) : 0;
  PQclear(r);
  return bytes;
}

double mib(long long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

struct Abertura {
  double aberta = 0;  // ms until the window is painted with the name (a large photo still being decoded)
  double ms = 0;      // ms until the photo is painted too
  long long picoHeap = 0;  // the process's heap at its peak while the window opened
  long long antes = 0;     // and just before
  bool mostrou = false;    // the name, and the photo when there is one
};

Abertura abrir(int codigo, bool comFoto) {
  core::ConfUser::gravarUsuario(QString::number(codigo));
  QApplication::processEvents();
  Abertura a;
  a.antes = bench::currentHeap();
  bench::resetPeakHeap();
  QElapsedTimer t;
  t.start();
  {
    access::TfrmLogin frm;
    frm.show();
    bench::waitExposed(frm);
    frm.repaint();
    a.aberta = static_cast<double>(t.nsecsElapsed()) / 1e6;
    while (frm.decodificandoFoto()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    frm.repaint();
    a.ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    a.picoHeap = bench::peakHeap();
    a.mostrou = !frm.EditUsuario->text().isEmpty() && frm.foto().isNull() != comFoto;
  }
  QApplication::processEvents();
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bench::OwnDatabase banco("velorin_bench_login");
  bench::Modules modulos(banco.conninfo());
  if (!modulos.isOpen()) return 1;
  PGconn* raw = modulos.raw();
  const QByteArray armazenada = image::encodePhoto(bench::cameraPhoto(kLargura, kAltura, 5 * 1024 * 1024));
  const int semFoto = inserir(raw, "SEMFOTO", QByteArray());
  const int comFoto = inserir(raw, "COMFOTO", armazenada);
  bench::settle(raw, "servidores");
  core::ConfUser::criarSeAusente();

  // One opening of each before the timings: the fonts, the style and the decoder's library loaded.
  if (!abrir(semFoto, false).mostrou || !abrir(comFoto, true).mostrou) {
    std::fprintf(stderr, "the remembered user was not shown\n");
    return 1;
  }
  std::vector<double> tempoCom, tempoSem, abertaCom, abertaSem, cru;
  long long picoCom = 0, picoSem = 0, proprioCom = 0, proprioSem = 0;
  for (int i = 0; i < kRuns; ++i) {
    // Interleaved, in turns of either order, so that both see the same state of the machine.
    const auto sem = [&] {
      const Abertura a = abrir(semFoto, false);
      tempoSem.push_back(a.ms);
      abertaSem.push_back(a.aberta);
      picoSem = std::max(picoSem, a.picoHeap);
      proprioSem = std::max(proprioSem, a.picoHeap - a.antes);
      return a.mostrou;
    };
    if (i % 2 && !sem()) return 1;
    const Abertura a = abrir(comFoto, true);
    if (!a.mostrou) {
      std::fprintf(stderr, "the photo was not shown\n");
      return 1;
    }
    tempoCom.push_back(a.ms);
    abertaCom.push_back(a.aberta);
    picoCom = std::max(picoCom, a.picoHeap);
    proprioCom = std::max(proprioCom, a.picoHeap - a.antes);
    if (i % 2 == 0 && !sem()) return 1;
    QElapsedTimer t;
    t.start();
    if (consultaCrua(raw, comFoto) != armazenada.size()) return 1;
    cru.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
  }
  // The photo decoded whole, as it was shown before: its time and the image it leaves.
  const long long antes = bench::currentHeap();
  bench::resetPeakHeap();
  QElapsedTimer t;
  t.start();
  const QImage inteira = image::decodePhoto(armazenada);
  const double msInteira = static_cast<double>(t.nsecsElapsed()) / 1e6;
  const long long picoInteira = bench::peakHeap() - antes;

  const bench::Pair par = bench::pairOf(tempoCom, tempoSem);
  const bench::Pair parAberta = bench::pairOf(abertaCom, abertaSem);
  std::printf("\nLOGIN opened with a remembered user until painted with name and photo, with a %.1f MB %dx%d JPEG "
              "photo vs a user without one; median ms of %d runs; ratio [min median max of the runs]\n",
              mib(armazenada.size()), kLargura, kAltura, kRuns);
  std::printf("%-44s %10s %10s %29s  %s\n", "window", "ms", "no photo", "ratio", "goal");
  std::printf("%-44s %10.2f %10.2f %29s  %s\n", "window up, name shown (photo on its way)", parAberta.ours,
              parAberta.raw, bench::ratioText(parAberta).c_str(), bench::verdict(parAberta.ratio(), kMetaRazao).c_str());
  std::printf("%-44s %10.2f %10.2f %29s  %s\n", "photo shown too", par.ours, par.raw, bench::ratioText(par).c_str(),
              bench::verdict(par.ratio(), kMetaRazao).c_str());
  std::printf("process heap at its peak while LOGIN opens: with the photo %.1f MiB  <= %.0f MiB %s; without %.1f MiB "
              "(the opening's own: %.1f MiB with, %.1f MiB without)\n",
              mib(picoCom), kMetaMiB, mib(picoCom) <= kMetaMiB ? "ok" : "MISSED", mib(picoSem), mib(proprioCom),
              mib(proprioSem));
  std::printf("(for scale: the lookup through raw libpq %.2f ms; the photo decoded whole %.2f ms, %dx%d, %.1f MiB more "
              "heap at its peak; RSS now %.1f MiB)\n",
              bench::spreadOf(cru).median, msInteira, inteira.width(), inteira.height(), mib(picoInteira),
              mib(bench::currentRss()));
  return 0;
}
