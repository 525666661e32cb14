/*
 * Keeps a query's rows in memory with one current row, and writes edits of that row back to a
 * single table. Opening runs the query and builds one reader per column; untouched rows are read
 * from the result on demand, while written or added rows carry their own values. Changes gather in
 * a buffer until post sends them in one transaction and stores what the server returned. A write
 * cut off by a connection failure is announced with the details needed to find out later, on the
 * reopened rows, whether it was stored.
 */
#include "platform/db/dataset.h"

#include "platform/files/wholefile.h"

#include <libpq-fe.h>

#include <algorithm>

namespace velorin::db {

namespace {

// Two nulls are equal whatever their types, but otherwise the types must match: the text "5" set
// over the integer 5 counts as a change.
bool sameValue(const QVariant& a, const QVariant& b) {
  if (a.isNull() != b.isNull()) return false;
  if (a.isNull()) return true;
  return a.typeId() == b.typeId() && a == b;
}

}  // namespace

Dataset::Dataset(Session& session, QObject* parent) : QObject(parent), m_query(session) { session.attach(this); }

Dataset::~Dataset() {
  // A dataset whose session is already gone has nothing to detach from.
  if (m_query.hasSession()) m_query.session().detach(this);
}

void Dataset::setUpdateTable(const QString& table, const QString& keyColumn) {
  m_updateTable = table;
  m_updateKey = keyColumn;
}

int Dataset::keyField() { return writeTarget().keyField; }

void Dataset::setState(State s) {
  if (m_state == s) return;
  m_state = s;
  Q_EMIT stateChanged(s);
}

void Dataset::open() {
  // Closing comes first and drops an unposted edit. If the query then throws, the dataset stays
  // closed instead of showing its old rows.
  if (isOpen()) close();
  Result r = m_query.exec();
  if (PQresultStatus(r.handle()) != PGRES_TUPLES_OK)
    throw DbError(QStringLiteral("A instrução não devolve linhas: %1").arg(m_query.sql().value(0)));
  m_result = std::move(r);
  ++m_rowsVersion;
  const int cols = m_result.columnCount();
  m_fieldNames.clear();
  m_fieldTypes.assign(static_cast<size_t>(cols), 0);
  m_fieldTables.assign(static_cast<size_t>(cols), 0);
  m_fieldColumns.assign(static_cast<size_t>(cols), 0);
  m_fieldModifiers.assign(static_cast<size_t>(cols), -1);
  m_readers.clear();
  m_readers.reserve(static_cast<size_t>(cols));
  for (int c = 0; c < cols; ++c) {
    // Each reader points into m_result, so the readers are built only after the new result is in
    // place.
    m_readers.emplace_back(m_result, c);
    m_fieldNames.append(m_result.columnName(c));
    m_fieldTypes[static_cast<size_t>(c)] = m_result.columnType(c);
    m_fieldTables[static_cast<size_t>(c)] = m_result.columnTable(c);
    m_fieldColumns[static_cast<size_t>(c)] = m_result.columnFromTable(c);
    m_fieldModifiers[static_cast<size_t>(c)] = m_result.columnModifier(c);
  }
  const int n = m_result.rowCount();
  // No row list is needed until the first write: until then dataset row i is simply result row i.
  m_rows.reset();
  m_resultRows = n;
  m_current = n > 0 ? 0 : -1;
  m_bof = true;
  m_eof = n == 0;
  setState(State::Browsing);
  Q_EMIT opened();
  Q_EMIT dataChanged();
  Q_EMIT currentRowChanged(m_current);
}

void Dataset::close() {
  if (m_state == State::Closed) return;
  ++m_rowsVersion;
  m_rows.reset();
  m_resultRows = 0;
  // The readers go before the result whose storage they point into.
  m_readers.clear();
  m_result = Result();
  m_buffer.clear();
  m_modified.clear();
  m_current = -1;
  m_eof = m_bof = true;
  setState(State::Closed);
  Q_EMIT closed();
  Q_EMIT dataChanged();
}

void Dataset::sessionClosing() { close(); }

void Dataset::refresh() {
  // The position is kept by row number, not by key, so another record may be there afterwards. If
  // fewer rows come back, the first row that open selected stays current.
  const int row = m_current;
  open();
  if (row >= 0 && row < rowCount()) seek(row);
}

bool Dataset::seek(int row) {
  requireOpen();
  // Posting comes before the range is worked out because an insert adds a row and moves m_current.
  // If the post throws, the move does not happen.
  if (isEditing()) post();
  if (isEmpty()) {
    m_eof = m_bof = true;
    return false;
  }
  // Out-of-range targets land on the nearest row and return false: with 5 rows, seek(5) selects
  // row 4 and sets m_eof, and seek(-1) selects row 0 and sets m_bof.
  m_bof = row < 0;
  m_eof = row >= rowCount();
  const int target = std::clamp(row, 0, rowCount() - 1);
  if (target != m_current) {
    m_current = target;
    Q_EMIT currentRowChanged(m_current);
  }
  return !m_bof && !m_eof;
}

bool Dataset::next() {
  requireOpen();
  // On the last row only the flag changes; a pending edit is not posted, because seek is not
  // reached.
  if (m_current + 1 >= rowCount()) {
    m_eof = true;
    return false;
  }
  return seek(m_current + 1);
}

bool Dataset::prior() {
  requireOpen();
  if (m_current <= 0) {
    m_bof = true;
    return false;
  }
  return seek(m_current - 1);
}

int Dataset::fieldIndex(const QString& name) const {
  // An exact match wins over one that differs in case, so fields named "Nome" and "nome" stay
  // distinct; among equal names the first column is taken.
  const qsizetype exact = m_fieldNames.indexOf(name);
  if (exact >= 0) return static_cast<int>(exact);
  for (qsizetype i = 0; i < m_fieldNames.size(); ++i)
    if (m_fieldNames[i].compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

unsigned int Dataset::fieldType(int col) const { return m_fieldTypes.at(static_cast<size_t>(col)); }

TypeSize Dataset::fieldSize(int col) const {
  return typeSize(fieldType(col), m_fieldModifiers.at(static_cast<size_t>(col)));
}

int Dataset::fieldLength(const QString& name) const {
  const int col = fieldIndex(name);
  return col < 0 ? 0 : fieldSize(col).length;
}

int Dataset::requireField(const QString& name) const {
  const int i = fieldIndex(name);
  if (i < 0) throw DbError(QStringLiteral("Campo não encontrado: %1").arg(name));
  return i;
}

void Dataset::requireOpen() const {
  if (m_state == State::Closed) throw DbError(QStringLiteral("A consulta não está aberta."));
}

void Dataset::requireRow() const {
  requireOpen();
  if (m_current < 0) throw DbError(QStringLiteral("Nenhum registro selecionado."));
}

QVariant Dataset::value(int row, int col) const {
  // An index out of range reads as an invalid QVariant, which lets callers pass m_current when it
  // is -1.
  if (row < 0 || row >= rowCount() || col < 0 || col >= m_fieldNames.size()) return {};
  if (m_rows) {
    const Row& r = (*m_rows)[static_cast<size_t>(row)];
    if (r.values) return (*r.values)[static_cast<size_t>(col)];
    // After a deletion dataset and result rows differ: with result row 0 removed, dataset row 0
    // reads result row 1.
    row = r.resultRow;
  }
  return m_readers[static_cast<size_t>(col)].value(row);
}

Dataset::Column Dataset::column(int col) const {
  Column c;
  if (col < 0 || col >= m_fieldNames.size() || !isOpen()) return c;
  // The reader holds a bare pointer into the result, so the column carries the result and the row
  // list along with it.
  c.m_result = m_result;
  c.m_reader = m_readers[static_cast<size_t>(col)];
  c.m_rows = m_rows;
  c.m_col = col;
  c.m_count = rowCount();
  return c;
}

bool Dataset::Column::sameRows(const Column& other) const {
  if (m_count != other.m_count || m_reader.isValid() != other.m_reader.isValid() || type() != other.type()) return false;
  if (!m_reader.isValid()) return true;
  // With no row list on either side positions match result rows directly, so one bulk byte
  // comparison is enough, and a shared result needs none.
  if (!m_rows && !other.m_rows) {
    return m_result.handle() == other.m_result.handle() || m_reader.sameValues(other.m_reader, 0, m_count);
  }
  for (int i = 0; i < m_count; ++i) {
    int a = i, b = i;
    const std::vector<QVariant>* wa = written(a);
    const std::vector<QVariant>* wb = other.written(b);
    if (!wa && !wb) {
      // bytes() is empty both for NULL and for an empty text, so the null flags are compared as
      // well.
      if (m_reader.isNull(a) != other.m_reader.isNull(b) || m_reader.bytes(a) != other.m_reader.bytes(b)) return false;
      continue;
    }
    // Once either side was written in memory there are no stored bytes to compare on that side, so
    // both are compared as decoded values.
    const QVariant va = wa ? (*wa)[static_cast<size_t>(m_col)] : m_reader.value(a);
    const QVariant vb = wb ? (*wb)[static_cast<size_t>(other.m_col)] : other.m_reader.value(b);
    if (va.isNull() != vb.isNull() || va != vb) return false;
  }
  return true;
}

std::vector<Dataset::Row>& Dataset::ownRows() {
  ++m_rowsVersion;  // every caller changes them next
  // The first change builds the list with row i pointing at result row i; later changes work on
  // that list, copied first when a Column still shares it.
  if (!m_rows) {
    m_rows = std::make_shared<std::vector<Row>>(static_cast<size_t>(m_resultRows));
    for (int i = 0; i < m_resultRows; ++i) (*m_rows)[static_cast<size_t>(i)].resultRow = i;
  } else if (m_rows.use_count() > 1) {
    m_rows = std::make_shared<std::vector<Row>>(*m_rows);  // a column keeps the rows it read
  }
  return *m_rows;
}

QVariant Dataset::value(int col) const {
  // During an edit the buffer answers, so callers see unposted values; the overload taking a row
  // still reads the stored ones.
  if (isEditing()) return m_buffer.at(static_cast<size_t>(col));
  return value(m_current, col);
}

QVariant Dataset::value(const QString& name) const { return value(requireField(name)); }

QByteArrayView Dataset::rawBytes(const QString& name) const {
  const int col = requireField(name);
  if (isEditing()) {
    // The view points into the buffer's own byte array without copying it, so it must not be used
    // after the field is set again or the edit ends. A value of another type gives an empty view.
    const QVariant& v = m_buffer[static_cast<size_t>(col)];
    if (v.typeId() == QMetaType::QByteArray) {
      const QByteArray* b = static_cast<const QByteArray*>(v.constData());
      return QByteArrayView(*b);
    }
    return {};
  }
  if (m_current < 0) return {};
  int row = m_current;
  if (m_rows) {
    const Row& r = (*m_rows)[static_cast<size_t>(m_current)];
    if (r.values) {
      const QVariant& v = (*r.values)[static_cast<size_t>(col)];
      if (v.typeId() != QMetaType::QByteArray) return {};
      return QByteArrayView(*static_cast<const QByteArray*>(v.constData()));
    }
    row = r.resultRow;
  }
  return m_readers[static_cast<size_t>(col)].bytes(row);
}

void Dataset::loadFromFile(const QString& name, const QString& path) {
  // The file is read before setValue runs, so a read that throws neither starts an edit nor
  // changes the field.
  setValue(name, files::readWholeFile(path));
}

void Dataset::saveToFile(const QString& name, const QString& path) const { files::writeWholeFile(path, rawBytes(name)); }

void Dataset::loadBuffer() {
  const auto n = static_cast<size_t>(m_fieldNames.size());
  // An insert starts with every field null and unmodified, and only an edit copies the current
  // row.
  m_buffer.assign(n, QVariant());
  m_modified.assign(n, false);
  if (m_state == State::Editing)
    for (size_t c = 0; c < n; ++c) m_buffer[c] = value(m_current, static_cast<int>(c));
}

void Dataset::edit() {
  requireRow();
  if (isEditing()) return;
  m_state = State::Editing;  // loadBuffer reads the stored row
  loadBuffer();
  // The state goes back to Browsing so that setState sees a change and emits stateChanged; by then
  // the buffer is filled and listeners can read it.
  m_state = State::Browsing;
  setState(State::Editing);
}

void Dataset::insert() {
  requireOpen();
  if (isEditing()) post();
  // Kept so that cancel can return to the row that was current before the insert.
  m_rowBeforeInsert = m_current;
  m_state = State::Inserting;
  loadBuffer();
  m_state = State::Browsing;
  setState(State::Inserting);
}

void Dataset::setValue(const QString& name, const QVariant& v) {
  const int col = requireField(name);
  if (!isEditing()) {
    // Setting a field starts the edit by itself: on the current row when there is one, otherwise
    // as an insert into the empty dataset.
    if (m_current >= 0) {
      edit();
    } else {
      insert();
    }
  }
  const auto c = static_cast<size_t>(col);
  // An equal value is not marked modified, so post leaves it out. Going from 5 to 6 and back to 5
  // does mark it, since only the buffer is compared.
  if (sameValue(m_buffer[c], v)) return;
  m_buffer[c] = v;
  m_modified[c] = true;
  Q_EMIT fieldChanged(m_fieldNames[col]);
}

bool Dataset::isModified(const QString& name) const {
  const int col = fieldIndex(name);
  return isEditing() && col >= 0 && m_modified[static_cast<size_t>(col)];
}

void Dataset::cancel() {
  if (!isEditing()) return;
  // Restored before the state changes, so that listeners already read the old row.
  if (m_state == State::Inserting) m_current = m_rowBeforeInsert;
  m_buffer.clear();
  m_modified.clear();
  setState(State::Browsing);
  Q_EMIT currentRowChanged(m_current);
}

// A lost session is reopened before a write, which closes this dataset with every other: the
// edit is gone then, and saying so beats writing from an emptied buffer.
void Dataset::requireSessionKeepsEdit() {
  // When this reopens the session, sessionClosing has closed the dataset, and the check below then
  // finds no edit.
  session().ensureOpen();
  if (!isEditing())
    throw DbError(QStringLiteral("A conexão com o servidor foi refeita e a edição em andamento foi perdida; nada foi gravado."),
                  QStringLiteral("08006"));
}

Dataset::Target Dataset::writeTarget() {
  const Session::TableInfo* info = nullptr;
  if (!m_updateTable.isEmpty()) {
    info = &session().tableInfo(m_updateTable);
  } else {
    // Without a table set by setUpdateTable, the first field that comes from a real table decides:
    // in a join, fields of the other tables are not written.
    for (unsigned int t : m_fieldTables) {
      if (t != 0) {
        info = &session().tableInfo(t);
        break;
      }
    }
  }
  if (!info || info->name.isEmpty()) throw DbError(QStringLiteral("A consulta não tem tabela para gravar."));
  Target target;
  target.info = info;
  target.table = quoteIdentifier(info->schema) + QLatin1Char('.') + quoteIdentifier(info->name);
  // A key given to setUpdateTable replaces the table's own, but it must be one of the table's
  // columns.
  target.key = m_updateKey.isEmpty() ? info->keyColumn : m_updateKey;
  if (!m_updateKey.isEmpty() && !info->columns.values().contains(m_updateKey))
    throw DbError(QStringLiteral("Campo não encontrado: %1").arg(m_updateKey));
  target.columns.assign(static_cast<size_t>(m_fieldNames.size()), QString());
  for (size_t c = 0; c < target.columns.size(); ++c) {
    // Matched by table and column number, so a field renamed with "as" still finds its column.
    // Expressions and other tables' fields keep an empty name, which the write methods skip.
    if (m_fieldTables[c] == info->oid) target.columns[c] = info->columns.value(m_fieldColumns[c]);
    if (target.columns[c] == target.key && !target.key.isEmpty()) target.keyField = static_cast<int>(c);
  }
  return target;
}

// A decimal text set on a numeric field travels as numeric, exact; a double would round.
Param Dataset::paramOf(size_t col) const {
  const QVariant& v = m_buffer[col];
  if (m_fieldTypes[col] == oid::Numeric && v.typeId() == QMetaType::QString && !v.isNull())
    return Param::numeric(v.toString());
  return Param::fromVariant(v);
}

void Dataset::storeReturned(const Result& r, const Target& target, bool appendRow) {
  // Starts from the buffer and lays the returned values over it, so defaults and trigger changes
  // made by the server show. Fields that were not returned keep what the buffer holds.
  auto values = std::make_shared<std::vector<QVariant>>(m_buffer);
  for (size_t c = 0; c < target.columns.size(); ++c) {
    if (target.columns[c].isEmpty()) continue;
    const int rc = r.columnIndex(target.columns[c]);
    if (rc >= 0) (*values)[c] = r.value(0, rc);
  }
  std::vector<Row>& rows = ownRows();
  if (appendRow) {
    // -1 marks a row with no counterpart in the result; its values are always present, so the
    // readers are not asked for it.
    rows.push_back(Row{-1, std::move(values)});
    m_current = rowCount() - 1;
  } else {
    rows[static_cast<size_t>(m_current)] = Row{-1, std::move(values)};
  }
}

// Columns returned after a write: those the dataset shows from the target table, less blobs,
// which the buffer already holds.
static QString returningList(const Dataset& ds, const std::vector<QString>& columns, bool withBlobs = false) {
  QStringList out;
  for (size_t c = 0; c < columns.size(); ++c)
    if (!columns[c].isEmpty() && (withBlobs || ds.fieldType(static_cast<int>(c)) != oid::Bytea))
      out.append(quoteIdentifier(columns[c]));
  // The constant keeps the returning clause valid when there is no column to list, and post can
  // still count the returned rows.
  return out.isEmpty() ? QStringLiteral("1") : out.join(QStringLiteral(", "));
}

void Dataset::tellingLostWrite(LostWrite& lost, const std::function<void(bool& writing)>& write) {
  bool writing = false;  // set by `write` just before the statement goes out
  try {
    write(writing);
  } catch (const DbError& e) {
    if (e.isConnectionFailure()) {
      // Marked as sent only when the statement was already going out and its outcome is in doubt;
      // an earlier failure is known to have stored nothing. The error is thrown on after the
      // signal, so post and remove stop there.
      lost.sent = writing && e.isInDoubt();
      Q_EMIT writeLost(lost);
    }
    throw;
  }
}

void Dataset::post() {
  if (!isEditing()) return;
  LostWrite lost;
  lost.kind = m_state == State::Inserting ? LostWrite::Kind::Insert : LostWrite::Kind::Update;
  tellingLostWrite(lost, [&](bool& writing) {
    // This comes before the buffer is read, because a reopened session would have emptied it.
    requireSessionKeepsEdit();
    const Target target = writeTarget();
    lost.table = target.table;
    lost.keyColumn = target.key;
    std::vector<Param> params;
    QStringList names;
    for (size_t c = 0; c < target.columns.size(); ++c) {
      // Only changed fields of the target table are sent, so columns the user left alone are not
      // overwritten with older values.
      if (!m_modified[c] || target.columns[c].isEmpty()) continue;
      names.append(quoteIdentifier(target.columns[c]));
      params.push_back(paramOf(c));
      // The server type is kept with the value so that resolveLostWrite can cast it when it
      // compares the stored row.
      lost.written.push_back({target.columns[c], target.info->types.value(target.columns[c]), params.back()});
    }
    const QString returning = returningList(*this, target.columns);
    const auto placeholders = [](qsizetype from, qsizetype count) {
      QStringList out;
      for (qsizetype i = 0; i < count; ++i) out.append(QLatin1Char('$') + QString::number(from + i));
      return out.join(QStringLiteral(", "));
    };
    if (m_state == State::Inserting) {
      const bool keyTyped = target.keyField >= 0 && m_modified[static_cast<size_t>(target.keyField)] &&
                            !m_buffer[static_cast<size_t>(target.keyField)].isNull();
      if (keyTyped) {
        lost.key = m_buffer[static_cast<size_t>(target.keyField)];
        // The transaction's id is fetched before the insert is sent, so that its fate can be asked
        // for if the connection drops during the commit.
        lost.xid = session().beginWrite().value(0, 0).toString();
      } else if (!target.key.isEmpty() && !target.info->keySequence.isEmpty()) {
        // The next number of the key's own sequence, as the column's default would take it, read
        // with the transaction's id.
        const Result opened =
            session().beginWrite(QStringLiteral("nextval($1::regclass)"), {Param::text(target.info->keySequence)});
        lost.xid = opened.value(0, 0).toString();
        lost.key = opened.value(0, 1);
        names.append(quoteIdentifier(target.key));
        params.push_back(Param::fromVariant(lost.key));
      } else {
        lost.xid = session().beginWrite().value(0, 0).toString();
      }
      // PostgreSQL refuses an explicit value for a "generated always" key unless the insert says
      // so; a key taken from the sequence here is such a value.
      const QString overriding = !keyTyped && lost.key.isValid() && target.info->keyAlwaysGenerated
                                     ? QStringLiteral(" overriding system value")
                                     : QString();
      const QString sql = names.isEmpty()
                              ? QStringLiteral("insert into %1 default values returning %2").arg(target.table, returning)
                              : QStringLiteral("insert into %1 (%2)%3 values (%4) returning %5")
                                    .arg(target.table, names.join(QStringLiteral(", ")), overriding,
                                         placeholders(1, names.size()), returning);
      // An insert is looked for by its key alone, so its column values are not needed later.
      lost.written.clear();
      writing = true;
      const Result r = session().commitWrite(sql, params);
      storeReturned(r, target, true);
    } else if (!names.isEmpty()) {
      // An edit with no changed column of the table does not come here: nothing is sent and the
      // edit simply ends.
      if (target.keyField < 0) throw DbError(QStringLiteral("A consulta não tem a chave da tabela para gravar."));
      // Read from the stored row, not the buffer, so the update finds the record even when the key
      // itself was edited.
      lost.key = value(m_current, target.keyField);
      QStringList sets;
      // With two changed columns the parameters are $1 and $2 for the values and $3 for the key,
      // which was pushed last.
      for (qsizetype i = 0; i < names.size(); ++i) sets.append(names[i] + QStringLiteral(" = $") + QString::number(i + 1));
      params.push_back(Param::fromVariant(lost.key));
      const QString sql = QStringLiteral("update %1 set %2 where %3 = $%4 returning %5")
                              .arg(target.table, sets.join(QStringLiteral(", ")), quoteIdentifier(target.key))
                              .arg(params.size())
                              .arg(returning);
      lost.xid = session().beginWrite().value(0, 0).toString();
      writing = true;
      const Result r = session().commitWrite(sql, params);
      // No row matched the key. The throw comes before the buffer is cleared, so the dataset stays
      // in its edit.
      if (r.rowCount() == 0)
        throw DbError(QStringLiteral("O registro não existe mais no banco de dados: foi excluído por outro usuário."));
      storeReturned(r, target, false);
    }
  });
  // Reached only after a successful write, or when there was nothing to write; an exception above
  // skips it.
  m_buffer.clear();
  m_modified.clear();
  setState(State::Browsing);
  m_eof = m_bof = false;
  Q_EMIT dataChanged();
  Q_EMIT currentRowChanged(m_current);
}

void Dataset::remove() {
  requireRow();
  // A new row is not on the server yet, so deleting it is the same as giving up the insert.
  if (m_state == State::Inserting) {
    cancel();
    return;
  }
  LostWrite lost;
  lost.kind = LostWrite::Kind::Delete;
  tellingLostWrite(lost, [&](bool& writing) {
    session().ensureOpen();
    requireRow();  // a reconnection closed the rows: nothing to delete
    const Target target = writeTarget();
    if (target.keyField < 0) throw DbError(QStringLiteral("A consulta não tem a chave da tabela para excluir."));
    lost.table = target.table;
    lost.keyColumn = target.key;
    lost.key = value(m_current, target.keyField);
    // The key and the transaction id are recorded before the delete goes out, since they are what
    // resolveLostWrite works from.
    lost.xid = session().beginWrite().value(0, 0).toString();
    writing = true;
    session().commitWrite(QStringLiteral("delete from %1 where %2 = $1").arg(target.table, quoteIdentifier(target.key)),
                          {Param::fromVariant(lost.key)});
  });
  m_buffer.clear();
  m_modified.clear();
  // The row leaves memory only after the server has committed. The row after it takes its place:
  // of 3 rows, deleting row 0 stays at 0, deleting row 2 moves to 1, and deleting the last one
  // left gives -1.
  std::vector<Row>& rows = ownRows();
  rows.erase(rows.begin() + m_current);
  if (m_current >= rowCount()) m_current = rowCount() - 1;
  m_eof = isEmpty();
  setState(State::Browsing);
  Q_EMIT dataChanged();
  Q_EMIT currentRowChanged(m_current);
}

int Dataset::rowWithKey(const Target& target, const QVariant& key) const {
  // Without a key field or a key value no row can be identified, and callers take -1 as not
  // listed.
  if (target.keyField < 0 || !key.isValid()) return -1;
  for (int r = 0; r < rowCount(); ++r)
    if (value(r, target.keyField) == key) return r;
  return -1;
}

WriteOutcome Dataset::resolveLostWrite(const LostWrite& write) {
  requireOpen();
  // The dataset must have been reopened by now; an edit begun since then is dropped, as seek would
  // otherwise post it.
  if (isEditing()) cancel();
  Session& s = session();
  const Target target = writeTarget();
  // The write's transaction first: once it is over, what the server holds stays.
  bool rolledBack = !write.sent;
  bool committed = false;
  if (write.sent && !write.xid.isEmpty()) {
    switch (s.transactionFate(write.xid, s.settleDeadline())) {
      case Session::Fate::Aborted:
        rolledBack = true;
        break;
      case Session::Fate::InProgress:
        // The transaction may still commit or roll back, so looking at the row now could give an
        // answer that later turns false.
        return WriteOutcome::Unknown;
      case Session::Fate::Committed:
        committed = true;
        [[fallthrough]];
      case Session::Fate::Unknown:
        // The row tells, as it tells on a server that took over from the one that ran the
        // write (it never gave out the id, or gave it to another transaction).
        break;
    }
  }
  // With no key to look for, only the transaction's fate can decide, and if that is unknown too,
  // so is the outcome.
  if (write.keyColumn.isEmpty() || !write.key.isValid()) {
    if (rolledBack) return WriteOutcome::NotStored;
    return committed ? WriteOutcome::Stored : WriteOutcome::Unknown;
  }
  // The row by its key; an update's row only when it holds what the update set.
  QStringList conditions{quoteIdentifier(write.keyColumn) + QStringLiteral(" = $1")};
  std::vector<Param> params{Param::fromVariant(write.key)};
  if (write.kind == LostWrite::Kind::Update) {
    for (const LostWrite::Column& c : write.written) {
      params.push_back(c.value);
      // "is not distinct from" treats two NULLs as equal, where "=" would miss a column the update
      // set to NULL. The key is $1, so the first written column is $2.
      conditions.append(QStringLiteral("%1 is not distinct from cast($%2 as %3)")
                            .arg(quoteIdentifier(c.name))
                            .arg(params.size())
                            .arg(c.type.isEmpty() ? QStringLiteral("text") : c.type));
    }
  }
  // A write known to be rolled back is not looked up: a row found under its key would not prove
  // that the write was stored.
  const Result r = !rolledBack ? s.execRaw(QStringLiteral("select %1 from %2 where %3")
                                              .arg(returningList(*this, target.columns, true), write.table,
                                                   conditions.join(QStringLiteral(" and "))),
                                          params)
                              : Result();
  const bool found = r.rowCount() > 0;
  const auto show = [&](int row) {
    if (row >= 0) seek(row);
  };
  if (write.kind == LostWrite::Kind::Delete) {
    // Gone from the reopened rows when it was deleted; current again when it was not.
    const bool stored = !rolledBack && !found;
    // A record that was not deleted becomes current again, so that the user is back on it.
    if (!stored) show(rowWithKey(target, write.key));
    return stored ? WriteOutcome::Stored : WriteOutcome::NotStored;
  }
  // For an update this also covers a row that exists but no longer holds the values that were set.
  if (!found) return WriteOutcome::NotStored;
  // The stored row: where the reopened rows list it, or added to them as a post adds it.
  const int row = rowWithKey(target, write.key);
  if (row >= 0) {
    show(row);
  } else {
    // storeReturned starts from m_buffer, so it needs one empty slot per field. Blobs were
    // selected this time because the buffer no longer holds them, and fields from outside the
    // table stay null.
    m_buffer.assign(static_cast<size_t>(m_fieldNames.size()), QVariant());
    storeReturned(r, target, true);
    m_buffer.clear();
    m_eof = m_bof = false;
    Q_EMIT dataChanged();
    Q_EMIT currentRowChanged(m_current);
  }
  return WriteOutcome::Stored;
}

}  // namespace velorin::db
