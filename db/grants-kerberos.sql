-- Single sign-on: one account per laboratory user, logged on by their Kerberos ticket
-- (Windows' domain logon, or kinit on Linux) through the server's GSSAPI plugin, with no
-- password anywhere. Every such account holds the role ensayos_lectura, active from the
-- logon on, and the role may SELECT the three tables the program reads, and nothing else.
-- Creates the role and the account when they are missing and binds the account to its
-- principal; changes no table, no row and no other account. Run it again to bind an
-- account to another principal. MariaDB gives a role to whoever creates it, so the
-- administrator who first runs this file holds ensayos_lectura too.
--
-- The server needs the plugin first (Debian: mariadb-plugin-gssapi-server; Windows: part
-- of the server), its service principal and keytab: see README, "Single sign-on: the server".
-- Then, as an administrator of the server, in the mariadb (or mysql) client, once per user:
--   SET @account = 'ana';                -- the user's login name, the program's account
--   SET @host = '10.0.%';                -- where the laboratory's PCs connect from
--   SET @realm = 'LAB.EXAMPLE.ORG';      -- the Kerberos realm (the domain, in capitals)
--   SOURCE db/grants-kerberos.sql
-- The account is bound to the principal ana@LAB.EXAMPLE.ORG. Where the principal is not
-- the login name and the realm, give it whole instead of @realm:
--   SET @principal = 'ana.gomez@LAB.EXAMPLE.ORG';   -- or 'LAB\\ana' for a server on Windows
-- The whole name is always compared, realm included, so that a user of the same name in
-- another realm that the directory trusts is not taken for this one.
-- @host may be a single address, a pattern such as '10.0.%', or '%' for anywhere. Nothing
-- runs unless @account, @host and @realm or @principal are given and the server has the
-- plugin. @account and @principal are cleared after each run, so that the next user's
-- run cannot take the last one's principal; @host and @realm stay for it.

SET @grants_principal = IF(@principal IS NOT NULL AND @principal <> '', @principal,
                           IF(@account IS NOT NULL AND @account <> '' AND @realm IS NOT NULL AND @realm <> '',
                              CONCAT(@account, '@', @realm), NULL));
SET @grants_plugin = (SELECT COUNT(*) FROM information_schema.PLUGINS
                      WHERE PLUGIN_NAME = 'gssapi' AND PLUGIN_STATUS = 'ACTIVE');
-- Without them every step is one of these statements, which fails with its text as the
-- message: the client stops at the first error when fed the file, and goes on failing
-- under SOURCE.
SET @grants_stop = IF(@account IS NULL OR @account = '' OR @host IS NULL OR @host = '' OR @grants_principal IS NULL,
                      'SELECT `Set @account, @host and @realm (or @principal) before running db/grants-kerberos.sql`',
                      IF(@grants_plugin = 0,
                         'SELECT `The server has no gssapi plugin: INSTALL SONAME ''auth_gssapi'' first`', NULL));
-- Names reach the statements as quoted literals, never as SQL text.
SET @grants_who = CONCAT(QUOTE(@account), '@', QUOTE(@host));

SET @grants_step = COALESCE(@grants_stop, 'CREATE ROLE IF NOT EXISTS ensayos_lectura');
PREPARE grants_step FROM @grants_step;
EXECUTE grants_step;
SET @grants_step = COALESCE(@grants_stop, 'GRANT SELECT ON tarvo.ensayos_configuracion TO ensayos_lectura');
PREPARE grants_step FROM @grants_step;
EXECUTE grants_step;
SET @grants_step = COALESCE(@grants_stop, 'GRANT SELECT ON tarvo.ensayos_ingresos TO ensayos_lectura');
PREPARE grants_step FROM @grants_step;
EXECUTE grants_step;
SET @grants_step = COALESCE(@grants_stop, 'GRANT SELECT ON tarvo.prodvtas TO ensayos_lectura');
PREPARE grants_step FROM @grants_step;
EXECUTE grants_step;

SET @grants_step = COALESCE(@grants_stop, CONCAT('CREATE USER IF NOT EXISTS ', @grants_who,
                                                 ' IDENTIFIED VIA gssapi AS ', QUOTE(@grants_principal)));
PREPARE grants_step FROM @grants_step;
EXECUTE grants_step;
SET @grants_step = COALESCE(@grants_stop, CONCAT('ALTER USER ', @grants_who,
                                                 ' IDENTIFIED VIA gssapi AS ', QUOTE(@grants_principal)));
PREPARE grants_step FROM @grants_step;
EXECUTE grants_step;
SET @grants_step = COALESCE(@grants_stop, CONCAT('GRANT ensayos_lectura TO ', @grants_who));
PREPARE grants_step FROM @grants_step;
EXECUTE grants_step;
SET @grants_step = COALESCE(@grants_stop, CONCAT('SET DEFAULT ROLE ensayos_lectura FOR ', @grants_who));
PREPARE grants_step FROM @grants_step;
EXECUTE grants_step;
DEALLOCATE PREPARE grants_step;

SET @account = NULL, @principal = NULL, @grants_principal = NULL, @grants_plugin = NULL, @grants_stop = NULL,
    @grants_who = NULL, @grants_step = NULL;
