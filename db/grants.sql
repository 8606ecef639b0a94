-- The read-only account of the assay query tool, on a server that already holds the
-- "tarvo" database: it may SELECT the three tables the program reads, and nothing else.
-- Creates the account when it is missing and sets its password; changes no table, no row
-- and no other account. Run it again to change the password.
--
-- As an administrator of the server, in the mariadb (or mysql) client:
--   SET @account = 'usuario_sistemas';   -- the program's ServerUser
--   SET @host = '10.0.%';                -- where the laboratory's PCs connect from
--   SET @password = '...';               -- chosen by IT; no password lives here
--   SOURCE db/grants.sql
-- @host may be a single address, a pattern such as '10.0.%', or '%' for anywhere.
-- Nothing runs unless all three are given.

SET @grants_ready = @account IS NOT NULL AND @account <> '' AND @host IS NOT NULL AND @host <> ''
                    AND @password IS NOT NULL AND @password <> '';
-- Without them every step is this statement, which fails with its text as the message:
-- the client stops at the first error when fed the file, and goes on failing under SOURCE.
SET @grants_stop = 'SELECT `Set @account, @host and @password before running db/grants.sql`';
-- Names and password reach the statements as quoted literals, never as SQL text.
SET @grants_who = CONCAT(QUOTE(@account), '@', QUOTE(@host));

SET @grants_step = IF(@grants_ready, CONCAT('CREATE USER IF NOT EXISTS ', @grants_who, ' IDENTIFIED BY ',
                                            QUOTE(@password)), @grants_stop);
PREPARE grants_step FROM @grants_step;
EXECUTE grants_step;
SET @grants_step = IF(@grants_ready, CONCAT('ALTER USER ', @grants_who, ' IDENTIFIED BY ', QUOTE(@password)),
                      @grants_stop);
PREPARE grants_step FROM @grants_step;
EXECUTE grants_step;

SET @grants_step = IF(@grants_ready, CONCAT('GRANT SELECT ON tarvo.ensayos_configuracion TO ', @grants_who),
                      @grants_stop);
PREPARE grants_step FROM @grants_step;
EXECUTE grants_step;
SET @grants_step = IF(@grants_ready, CONCAT('GRANT SELECT ON tarvo.ensayos_ingresos TO ', @grants_who),
                      @grants_stop);
PREPARE grants_step FROM @grants_step;
EXECUTE grants_step;
SET @grants_step = IF(@grants_ready, CONCAT('GRANT SELECT ON tarvo.prodvtas TO ', @grants_who), @grants_stop);
PREPARE grants_step FROM @grants_step;
EXECUTE grants_step;
DEALLOCATE PREPARE grants_step;

-- The password stays out of the session's variables once it has been used.
SET @password = NULL, @grants_step = NULL, @grants_who = NULL, @grants_ready = NULL, @grants_stop = NULL;
