#include "day.h"

#include "platform/db/dataset.h"
#include "platform/db/session.h"
#include "staff/UservidorDados.h"
#include "staff/UservidorDadosRegras.h"
#include "staff/consulta/UservidorConsultaRegras.h"
#include "staff/documentos/UservidorDocumentosRegras.h"

#include <QDateTime>

#include <optional>
#include <random>
#include <thread>

namespace velorin::clerks {

namespace {

std::int64_t nanosOf(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::string textOf(const db::DbError& e) {
  const QString state = e.sqlState().isEmpty() ? QStringLiteral("-----") : e.sqlState();
  return (state + QLatin1Char(' ') + e.serverText().section(QLatin1Char('\n'), 0, 0)).toStdString();
}

}  // namespace

Statements Statements::program() {
  Statements s;
  // The login window's check of the typed code and password.
  s.login = QStringLiteral("select codigo, apelido, senha, upper(senha) as senhamaiuscula\n"
                           "from servidores\n"
                           "where codigo = :C");
  staff::TFiltroConsulta filtro;
  filtro.nome = surnames().front();
  s.search = staff::TentativaConsulta(db::SearchAttempt::EndsWith, filtro, {}).sql.join(QLatin1Char('\n'));
  const staff::TSqlCarga carga = staff::SqlCarregaServidor(staff::TOrigemCarga::Consulta);
  s.record = carga.sql;
  s.recordParam = carga.parametro;
  // The lists as the staff record keeps them; nothing runs on the session.
  db::Session unused;
  const staff::TServidorDados dados(unused);
  s.lists = {dados.sqlCargo->query().text(), dados.sqlSetor->query().text(), dados.sqlsecretaria->query().text()};
  s.docs = staff::SqlListaDocumentos(db::SearchAttempt::EndsWith, false).join(QLatin1Char('\n'));
  return s;
}

const QStringList& surnames() {
  static const QStringList names = [] {
    static const char* const syllables[] = {"BA", "BE", "BI", "BO", "BU", "DA", "DE", "DI", "DO", "DU",
                                            "MA", "ME", "MI", "MO", "MU", "RA", "RE", "RI", "RO", "RU"};
    QStringList out;
    for (int k = 0; k < 64; ++k)
      out << QString::fromLatin1(syllables[k % 20]) + QString::fromLatin1(syllables[(k * 7 + 3) % 20]) +
                 QString::fromLatin1(syllables[(k * 13 + 5) % 20]);
    return out;
  }();
  return names;
}

QString searchPattern(const QString& surname) { return staff::BuscaNomeConsulta(surname).pattern(db::SearchAttempt::EndsWith); }

namespace {

// One clerk: its session and the datasets of the screens it works on.
class Clerk {
 public:
  Clerk(int id, const ClerkSettings& settings, const Statements& statements, const Restart& restart,
        ClerkResult& result)
      : m_id(id),
        m_settings(settings),
        m_statements(statements),
        m_restart(restart),
        m_result(result),
        m_random(static_cast<std::mt19937::result_type>(id * 7919 + 17)),
        m_login(m_session),
        m_search(m_session),
        m_record(m_session),
        m_cargo(m_session),
        m_setor(m_session),
        m_secretaria(m_session),
        m_docs(m_session) {
    QObject::connect(&m_record, &db::Dataset::writeLost, [this](const db::LostWrite& w) { m_lost = w; });
    m_login.setSql(m_statements.login);
    m_cargo.setSql(m_statements.lists.value(0));
    m_setor.setSql(m_statements.lists.value(1));
    m_secretaria.setSql(m_statements.lists.value(2));
  }

  // Opens the session; one that fails is tried again 3 s later, as the clerk answers "Tentar",
  // for a minute at most. A refusal (the login, a parameter) is not tried again.
  bool connect() {
    db::ConnectionParams p;
    p.conninfo = m_settings.conninfo;
    const Clock::time_point t0 = Clock::now();
    for (;;) {
      try {
        m_session.open(p);
        break;
      } catch (const db::DbError& e) {
        m_result.connectError = e.serverText();
        const bool refused = e.serverText().contains(QLatin1String("FATAL"));
        if (refused || Clock::now() - t0 > std::chrono::seconds(60)) return false;
        ++m_result.connectRetries;
        std::this_thread::sleep_for(std::chrono::seconds(3));
      }
    }
    m_result.connectError.clear();
    m_result.connectMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    // What a session looks up once, at its first save, is looked up before the day: the day
    // measures a session that has been working for a while.
    try {
      m_session.tableInfo(QStringLiteral("servidores"));
    } catch (const db::DbError& e) {
      m_result.connectError = e.serverText();
      return false;
    }
    return true;
  }

  void day() {
    const Clock::time_point begin = Clock::now();
    const Clock::time_point end = begin + seconds(m_settings.durationSeconds);
    std::uniform_real_distribution<double> phase(0.0, 1.0);
    Clock::time_point nextStep = begin + seconds(m_settings.thinkSeconds * phase(m_random));
    Clock::time_point nextPing = begin + seconds(m_settings.pingSeconds * phase(m_random));
    int step = m_id % kDayOps;
    for (;;) {
      const bool ping = nextPing < nextStep;
      const Clock::time_point at = ping ? nextPing : nextStep;
      if (at >= end) break;
      std::this_thread::sleep_until(at);
      settle();
      if (ping) {
        watch();
        nextPing = std::max(nextPing + seconds(m_settings.pingSeconds), Clock::now());
      } else {
        run(step);
        step = (step + 1) % kDayOps;
        std::uniform_real_distribution<double> think(0.5, 1.5);
        nextStep = Clock::now() + seconds(m_settings.thinkSeconds * think(m_random));
      }
    }
    // A save still in doubt is settled before the count of stored rows.
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(15);
    while (m_pending && Clock::now() < limit) {
      settle();
      if (m_pending) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (m_pending) {
      m_result.saves[m_pending->marker] = SaveState::Unknown;
      ++m_result.settledUnknown;
    }
  }

 private:
  struct Pending {
    db::LostWrite write;
    QString marker;
  };

  static Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  }

  int randomServant() { return std::uniform_int_distribution<int>(1, m_settings.servants)(m_random); }

  // Times one operation; a DbError counts as its error.
  template <class F>
  void timed(Op op, F&& f) {
    const Clock::time_point t0 = Clock::now();
    try {
      f();
    } catch (const db::DbError& e) {
      m_result.ops[op].fail(textOf(e));
      return;
    }
    const Clock::time_point t1 = Clock::now();
    m_result.ops[op].micros.push_back(
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count()));
    answered(t1);
  }

  void answered(Clock::time_point t) {
    if (m_result.servedAgainSeconds >= 0) return;
    const std::int64_t done = m_restart.done.load(std::memory_order_relaxed);
    if (done == 0 || nanosOf(t) < done) return;
    m_result.servedAgainSeconds = static_cast<double>(nanosOf(t) - m_restart.began.load()) / 1e9;
  }

  void run(int step) {
    switch (step) {
      case Login:
        timed(Login, [&] {
          m_login.close();
          m_login.setParam(QStringLiteral("C"), db::Param::text(QString::number(randomServant())));
          m_login.open();
        });
        break;
      case Search:
        timed(Search, [&] {
          staff::TFiltroConsulta filtro;
          filtro.nome = surnames().value(std::uniform_int_distribution<int>(0, surnames().size() - 1)(m_random));
          const staff::TTentativaConsulta t = staff::TentativaConsulta(db::SearchAttempt::EndsWith, filtro, {});
          m_search.close();
          m_search.query().clear();
          m_search.query().setSql(t.sql);
          for (const auto& [name, value] : t.parametros) m_search.setParam(name, value);
          m_search.open();
          if (!m_search.isEmpty()) {
            const int row = std::uniform_int_distribution<int>(0, m_search.rowCount() - 1)(m_random);
            m_codigo = m_search.value(row, m_search.fieldIndex(QStringLiteral("codigo"))).toInt();
          }
        });
        break;
      case Open:
        timed(Open, [&] { openRecord(); });
        break;
      case Save:
        save();
        break;
      case Docs:
        timed(Docs, [&] {
          if (m_codigo == 0) m_codigo = randomServant();
          staff::ListaDocumentos(m_docs, m_codigo, QString());
        });
        break;
      default:
        break;
    }
  }

  // The record by its code, and the lists, as the staff record loads them.
  void openRecord() {
    if (m_codigo == 0) m_codigo = randomServant();
    m_record.close();
    m_record.query().clear();
    m_record.setSql(m_statements.record);
    m_record.setParam(m_statements.recordParam, db::Param::integer(m_codigo));
    m_record.open();
    for (db::Dataset* list : {&m_cargo, &m_setor, &m_secretaria}) {
      list->close();
      list->open();
    }
  }

  // A change to the record on screen, saved as the staff record saves it: the stamp of the
  // change, then the dataset's post (an update of the changed columns by the key). The change
  // is a marker of its own, so that the rows written can be counted afterwards; a save that was
  // not stored is made again with the same marker, as the clerk saves the entries kept.
  void save() {
    if (m_pending) return;  // the last save is not settled yet: the server is still away
    if (!m_record.isOpen() || m_record.isEmpty()) timed(Open, [&] { openRecord(); });
    if (!m_record.isOpen() || m_record.isEmpty()) return;
    const QString marker = m_retry ? *m_retry
                                   : QStringLiteral("clk:%1:%2:%3").arg(m_settings.runId).arg(m_id).arg(m_saves++);
    m_retry.reset();
    m_lost.reset();
    const Clock::time_point t0 = Clock::now();
    try {
      m_record.setValue(QStringLiteral("observacao"), marker);
      m_record.setValue(QStringLiteral("dth_alter"), QDateTime(QDate::currentDate(), QTime::currentTime()));
      m_record.post();
    } catch (const db::DbError& e) {
      m_result.ops[Save].fail(textOf(e));
      if (m_record.isEditing()) m_record.cancel();
      if (m_lost && m_lost->sent) {
        m_pending = Pending{*m_lost, marker};
        m_result.saves[marker] = SaveState::Unknown;
      } else {
        if (m_lost) ++m_result.unsentLost;
        m_result.saves[marker] = SaveState::NotStored;
        m_retry = marker;
      }
      return;
    }
    const Clock::time_point t1 = Clock::now();
    m_result.ops[Save].micros.push_back(
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count()));
    m_result.saves[marker] = SaveState::Stored;
    answered(t1);
  }

  // A save whose answer was lost, settled once the session is back: the record's statement
  // again, then the dataset's own finding of what the server holds.
  void settle() {
    if (!m_pending) return;
    if (!m_session.isOpen()) {
      ++m_result.reconnects;
      try {
        m_session.reopen();
      } catch (const db::DbError&) {
        ++m_result.reconnectFailures;
        return;
      }
    }
    try {
      m_record.open();
      const db::WriteOutcome outcome = m_record.resolveLostWrite(m_pending->write);
      switch (outcome) {
        case db::WriteOutcome::Stored:
          m_result.saves[m_pending->marker] = SaveState::Stored;
          ++m_result.settledStored;
          break;
        case db::WriteOutcome::NotStored:
          m_result.saves[m_pending->marker] = SaveState::NotStored;
          ++m_result.settledNotStored;
          m_retry = m_pending->marker;
          break;
        case db::WriteOutcome::Unknown:
          m_result.saves[m_pending->marker] = SaveState::Unknown;
          ++m_result.settledUnknown;
          break;
      }
      m_pending.reset();
    } catch (const db::DbError& e) {
      if (e.isConnectionFailure()) return;  // the server is still away: at the next step
      m_result.saves[m_pending->marker] = SaveState::Unknown;
      ++m_result.settledUnknown;
      m_pending.reset();
    }
  }

  // The connection watch: one empty statement with its own deadline; a session found lost is
  // opened again at once, and then at every tick until it opens.
  void watch() {
    if (m_session.isOpen()) {
      const Clock::time_point t0 = Clock::now();
      if (m_session.ping(m_settings.pingTimeoutMs)) {
        const Clock::time_point t1 = Clock::now();
        m_result.ops[Ping].micros.push_back(
            static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count()));
        answered(t1);
        return;
      }
      m_result.ops[Ping].fail("lost: no answer within the watch's deadline");
    }
    ++m_result.reconnects;
    try {
      m_session.reopen();
    } catch (const db::DbError&) {
      ++m_result.reconnectFailures;
    }
  }

  const int m_id;
  const ClerkSettings& m_settings;
  const Statements& m_statements;
  const Restart& m_restart;
  ClerkResult& m_result;
  std::mt19937 m_random;
  db::Session m_session;
  db::Dataset m_login;
  db::Dataset m_search;
  db::Dataset m_record;
  db::Dataset m_cargo;
  db::Dataset m_setor;
  db::Dataset m_secretaria;
  db::Dataset m_docs;
  int m_codigo = 0;
  int m_saves = 0;
  std::optional<db::LostWrite> m_lost;
  std::optional<Pending> m_pending;
  std::optional<QString> m_retry;
};

}  // namespace

void runClerk(int id, const ClerkSettings& settings, const Statements& statements, const Restart& restart,
              std::latch& connected, ClerkResult& result) {
  Clerk clerk(id, settings, statements, restart, result);
  const bool ok = clerk.connect();
  connected.arrive_and_wait();
  if (ok) clerk.day();
}

}  // namespace velorin::clerks
