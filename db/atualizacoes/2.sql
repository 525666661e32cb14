-- Version 2: a filed document's validity date. The audit trail follows (auditoria.sql, run by
-- every upgrade after its steps).
alter table docs add column if not exists validade date;
