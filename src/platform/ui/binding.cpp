#include "platform/ui/binding.h"

#include "platform/ui/guard.h"
#include "platform/ui/plaintext.h"
#include "platform/ui/prompts.h"
#include "platform/ui/window.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>
#include <QValidator>

#include <algorithm>

namespace velorin::ui {

// ---- FieldBinding ------------------------------------------------------------------------------

FieldBinding::FieldBinding(DataSource& source, QWidget* widget, QString field)
    : QObject(&source), m_source(&source), m_widget(widget), m_field(std::move(field)) {}

db::Dataset* FieldBinding::dataset() const { return m_source->dataset(); }

QVariant FieldBinding::current() const {
  const db::Dataset* ds = dataset();
  if (!ds || !ds->isOpen() || !ds->hasField(m_field)) return {};
  return ds->value(m_field);
}

bool FieldBinding::store(const QVariant& value) {
  db::Dataset* ds = dataset();
  if (!ds || !ds->isOpen()) return false;
  // The control already shows the value: it is not loaded again while the dataset takes it.
  const QScopedValueRollback guard(m_storing, true);
  ds->setValue(m_field, value);
  return true;
}

void FieldBinding::enter(const QVariant& value) {
  guarded([&] {
    if (!store(value)) load();
  });
}

bool FieldBinding::startEditing() {
  db::Dataset* ds = dataset();
  if (!ds || !ds->isOpen()) return false;
  if (ds->isEditing()) return true;
  const QScopedValueRollback guard(m_storing, true);
  if (ds->currentRow() >= 0) {
    ds->edit();
  } else {
    ds->insert();
  }
  return true;
}

// ---- TextBinding -------------------------------------------------------------------------------

// Cuts what was just typed or pasted (the text before the cursor) to the characters that fit.
class TextBinding::Limit : public QValidator {
 public:
  Limit(const TextBinding& owner, QObject* parent) : QValidator(parent), m_owner(owner) {}

  State validate(QString& input, int& pos) const override {
    // A pasted NUL or line break never reaches the record (a stored value is shown as it is).
    if (!m_owner.m_loading && hasControlCharacters(input)) {
      const qsizetype before = singleLineText(input.left(pos)).size();
      input = singleLineText(input);
      pos = static_cast<int>(std::min(before, input.size()));
    }
    const int limit = m_owner.m_loading ? 0 : m_owner.maxChars();
    if (limit <= 0) return Acceptable;
    const qsizetype allowed = std::max<qsizetype>(limit, m_owner.m_shownChars);
    qsizetype excess = characterCount(input) - allowed;
    if (excess <= 0) return Acceptable;
    qsizetype end = std::clamp<qsizetype>(pos, 0, input.size());
    qsizetype start = end;
    while (excess > 0 && start > 0) {
      --start;
      if (start > 0 && input.at(start).isLowSurrogate() && input.at(start - 1).isHighSurrogate()) --start;
      --excess;
    }
    input.remove(start, end - start);
    pos = static_cast<int>(start);
    while (excess > 0 && !input.isEmpty()) {  // a cursor too near the start: cut the end
      qsizetype last = input.size() - 1;
      if (last > 0 && input.at(last).isLowSurrogate() && input.at(last - 1).isHighSurrogate()) --last;
      input.truncate(last);
      --excess;
    }
    pos = std::min(pos, static_cast<int>(input.size()));
    return Acceptable;
  }

 private:
  const TextBinding& m_owner;
};

TextBinding::TextBinding(DataSource& source, QLineEdit* edit, const QString& field, int maxChars,
                         ValueFormat format, bool displayOnly)
    : FieldBinding(source, edit, field), m_maxChars(maxChars), m_format(format), m_displayOnly(displayOnly) {
  edit->setValidator(new Limit(*this, this));
  connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!m_displayOnly && !m_freeEntry) edited(text);
  });
  connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_shownChars = characterCount(text); });
  if (displayOnly) showReadOnly(edit, true);
}

QLineEdit* TextBinding::edit() const { return static_cast<QLineEdit*>(widget()); }

int TextBinding::maxChars() const {
  const db::Dataset* ds = dataset();
  const int column = ds ? ds->fieldLength(field()) : 0;
  if (column <= 0 || (m_maxChars > 0 && m_maxChars < column)) return std::max(m_maxChars, 0);
  return column;
}

void TextBinding::setDisplayOnly(bool displayOnly) {
  m_displayOnly = displayOnly;
  if (QLineEdit* e = edit()) showReadOnly(e, displayOnly);
  load();
}

void TextBinding::setFreeEntry(bool free) {
  m_freeEntry = free;
  QLineEdit* e = edit();
  if (!e) return;
  if (free) e->setReadOnly(false);
  showReadOnly(e, !free && m_displayOnly);
  load();
}

void TextBinding::load() {
  QLineEdit* e = edit();
  if (!e || storing() || m_freeEntry) return;
  const db::Dataset* ds = dataset();
  e->setReadOnly(m_displayOnly || !ds || !ds->isOpen());
  const QString text = formatValue(current(), m_format);
  if (e->text() == text) return;  // keeps the cursor where the user left it
  m_loading = true;
  e->setText(text);
  e->setCursorPosition(0);  // a value longer than the box shows its beginning, not its end
  m_loading = false;
}

void TextBinding::edited(const QString& text) { enter(text); }

void showReadOnly(QWidget* box, bool readOnly) {
  QPalette p = box->palette();
  p.setColor(QPalette::Base, readOnly ? kReadOnlyGrey : QApplication::palette(box).color(QPalette::Base));
  box->setPalette(p);
}

// ---- DataSource --------------------------------------------------------------------------------

namespace {

bool sameParams(const QHash<QString, db::Param>& a, const QHash<QString, db::Param>& b) {
  if (a.size() != b.size()) return false;
  for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
    const auto other = b.constFind(it.key());
    if (other == b.constEnd() || other->kind() != it->kind() || other->value() != it->value()) return false;
  }
  return true;
}

}  // namespace

struct DataSource::Pending {
  db::Dataset::State state = db::Dataset::State::Closed;
  QStringList sql;
  QHash<QString, db::Param> params;
  int row = -1;
  std::vector<QVariant> stored;  // the edited row as it was stored
  std::vector<std::pair<QString, QVariant>> changes;
  std::optional<db::LostWrite> lost;  // a save or delete whose answer the connection took
};

DataSource::DataSource(db::Dataset& dataset, QObject* parent) : QObject(parent), m_dataset(&dataset) {
  connect(&dataset, &db::Dataset::stateChanged, this, &DataSource::changed);
  connect(&dataset, &db::Dataset::currentRowChanged, this, &DataSource::changed);
  connect(&dataset, &db::Dataset::dataChanged, this, &DataSource::changed);
  connect(&dataset, &db::Dataset::fieldChanged, this, &DataSource::fieldChanged);
  connect(&dataset, &db::Dataset::writeLost, this, &DataSource::writeLost);
  connect(&dataset, &db::Dataset::opened, this, [this] {
    if (!m_restoring) m_pending.reset();  // reopened by the screen: the old change is gone
  });
  if (dataset.query().hasSession()) {
    db::Session& session = dataset.session();
    connect(&session, &db::Session::aboutToClose, this, &DataSource::sessionClosing);
    connect(&session, &db::Session::afterConnect, this, &DataSource::sessionOpened);
  }
}

DataSource::~DataSource() = default;

TextBinding* DataSource::bindText(QLineEdit* edit, const QString& field, int maxChars) {
  return bind<TextBinding>(edit, field, maxChars);
}

TextBinding* DataSource::bindDisplay(QLineEdit* edit, const QString& field, ValueFormat format) {
  return bind<TextBinding>(edit, field, 0, format, true);
}

TextBinding* DataSource::bindMasked(QLineEdit* edit, const QString& field, QChar mask) {
  setPasswordCharacter(edit, mask);
  return bindDisplay(edit, field);
}

void DataSource::add(FieldBinding* b) {
  m_bindings.push_back(b);
  connect(b, &QObject::destroyed, this, [this, b] { std::erase(m_bindings, b); });
  b->load();
}

void DataSource::refresh() {
  for (FieldBinding* b : m_bindings) b->load();
}

void DataSource::changed() {
  refresh();
  Q_EMIT dataChange();
}

void DataSource::fieldChanged(const QString& name) {
  for (FieldBinding* b : m_bindings)
    if (b->field().compare(name, Qt::CaseInsensitive) == 0) b->load();
  Q_EMIT dataChange();
}

void DataSource::sessionClosing() {
  db::Dataset* ds = m_dataset;
  if (!ds || !ds->isEditing()) return;
  auto p = std::make_unique<Pending>();
  p->state = ds->state();
  p->sql = ds->query().sql();
  p->params = ds->query().params();
  p->row = ds->currentRow();
  const QStringList names = ds->fieldNames();
  if (p->state == db::Dataset::State::Editing)
    for (int c = 0; c < names.size(); ++c) p->stored.push_back(ds->value(p->row, c));
  for (const QString& name : names)
    if (ds->isModified(name)) p->changes.emplace_back(name, ds->value(name));
  m_pending = std::move(p);
}

void DataSource::writeLost(const db::LostWrite& write) {
  db::Dataset* ds = m_dataset;
  if (!ds) return;
  if (!m_pending) {  // a delete, or a write on a session that had closed before it: nothing typed to keep
    m_pending = std::make_unique<Pending>();
    m_pending->state = db::Dataset::State::Browsing;
    m_pending->sql = ds->query().sql();
    m_pending->params = ds->query().params();
  }
  m_pending->lost = write;
  // A write that reopened the session itself found it open again: settled as soon as it returns.
  if (ds->query().hasSession() && ds->session().isOpen()) QTimer::singleShot(0, this, &DataSource::restorePending);
}

void DataSource::sessionOpened() {
  // Not inside the statement that reconnected: the dataset may be in the middle of its own.
  if (m_pending) QTimer::singleShot(0, this, &DataSource::restorePending);
}

void DataSource::failedBeforeSave(const db::DbError& e) const {
  const bool entradas = hasPendingChange() || (m_dataset && m_dataset->isEditing());
  if (!e.isConnectionFailure() || !entradas) throw e;
  notice(lostWriteText(db::LostWrite::Kind::Update, db::WriteOutcome::NotStored));
}

QString DataSource::lostWriteText(db::LostWrite::Kind kind, db::WriteOutcome outcome) {
  const bool remove = kind == db::LostWrite::Kind::Delete;
  switch (outcome) {
    case db::WriteOutcome::Stored:
      return remove ? QStringLiteral("A conexão com o servidor caiu durante a exclusão, mas o registro foi excluído.")
                    : QStringLiteral("A conexão com o servidor caiu durante a gravação, mas os dados foram salvos.");
    case db::WriteOutcome::NotStored:
      return remove ? QStringLiteral("A conexão com o servidor caiu durante a exclusão e o registro não foi excluído.")
                    : QStringLiteral("A conexão com o servidor caiu durante a gravação e os dados não foram salvos; "
                                     "o que foi digitado continua na tela para salvar de novo.");
    case db::WriteOutcome::Unknown:
      break;
  }
  return remove ? QStringLiteral("A conexão com o servidor caiu durante a exclusão e não foi possível saber se o "
                                 "registro foi excluído; confira antes de excluir de novo.")
                : QStringLiteral("A conexão com o servidor caiu durante a gravação e não foi possível saber se os "
                                 "dados foram salvos; confira antes de salvar de novo.");
}

void DataSource::restorePending() {
  db::Dataset* ds = m_dataset;
  if (!m_pending || !ds) return;
  if (!ds->query().hasSession() || ds->isOpen()) {
    m_pending.reset();
    return;
  }
  db::Session& session = ds->session();
  if (!session.isOpen()) return;  // the server is still away: wait for the next connection
  if (session.isBusy()) {  // run from inside another statement's wait: once it is over
    QTimer::singleShot(50, this, &DataSource::restorePending);
    return;
  }
  std::unique_ptr<Pending> p = std::move(m_pending);
  if (ds->query().sql() != p->sql || !sameParams(ds->query().params(), p->params)) return;
  std::optional<db::WriteOutcome> outcome;
  bool rowGone = false;
  m_restoring = true;
  try {
    ds->open();
    if (p->lost) outcome = ds->resolveLostWrite(*p->lost);
    if (outcome != db::WriteOutcome::Stored) rowGone = reapply(*p);
  } catch (const db::DbError& e) {
    // The session failed again: the change waits for the next connection, unless what the
    // server holds was already found out.
    if (e.isConnectionFailure() && !outcome) {
      if (!m_pending) m_pending = std::move(p);
      else if (!m_pending->lost) m_pending->lost = p->lost;
    }
  } catch (...) {
    // What was typed cannot be put back.
  }
  m_restoring = false;
  if (p && p->lost && outcome) {
    notice(lostWriteText(p->lost->kind, *outcome));
    Q_EMIT lostWriteResolved(p->lost->kind, *outcome);
  }
  if (rowGone) notice(rowGoneText());
}

bool DataSource::reapply(const Pending& p) {
  db::Dataset* ds = m_dataset;
  int key = -1;
  bool asNew = false;
  if (p.state == db::Dataset::State::Inserting) {
    ds->insert();
  } else if (p.state == db::Dataset::State::Editing) {
    const auto sameRow = [&](int r) {
      if (r < 0 || r >= ds->rowCount()) return false;
      for (size_t c = 0; c < p.stored.size(); ++c)
        if (ds->value(r, static_cast<int>(c)) != p.stored[c]) return false;
      return true;
    };
    int row = sameRow(p.row) ? p.row : -1;
    for (int r = 0; row < 0 && r < ds->rowCount(); ++r)
      if (sameRow(r)) row = r;
    if (row < 0) {
      // Changed by another user meanwhile: the same row by its key, the typed fields over what
      // it became, so that a save writes them (the later save wins).
      try {
        key = ds->keyField();
      } catch (const db::DbError& e) {
        if (e.isConnectionFailure()) throw;
      }
      if (key < 0 || key >= static_cast<int>(p.stored.size()) || p.stored[static_cast<size_t>(key)].isNull())
        return false;  // no key to find it by: the stored row stays
      for (int r = 0; row < 0 && r < ds->rowCount(); ++r)
        if (ds->value(r, key) == p.stored[static_cast<size_t>(key)]) row = r;
    }
    if (row >= 0) {
      ds->seek(row);
      ds->edit();
    } else {
      // Deleted meanwhile: the record as the screen showed it, typed fields included, becomes a
      // new row, for the user to save again or to drop.
      ds->insert();
      for (size_t c = 0; c < p.stored.size(); ++c)
        if (static_cast<int>(c) != key && !p.stored[c].isNull())
          ds->setValue(ds->fieldNames().at(static_cast<qsizetype>(c)), p.stored[c]);
      asNew = true;
    }
  } else {
    return false;
  }
  for (const auto& [name, value] : p.changes)
    if (!asNew || ds->fieldIndex(name) != key) ds->setValue(name, value);
  return asNew;
}

QString DataSource::rowGoneText() {
  return QStringLiteral("Enquanto a conexão com o servidor estava caída, o registro foi excluído por outro usuário; "
                        "o que foi digitado continua na tela como um registro novo.");
}

}  // namespace velorin::ui
