-- Demo data for the "tarvo" database: a paint lab's assay records.
-- Deterministic: the same rows on every load, with dates over the 120 days up to
-- the day of loading. Load into tarvo after db/schema.sql.

DELETE FROM ensayos_ingresos;
DELETE FROM ensayos_configuracion;
DELETE FROM prodvtas;

INSERT INTO ensayos_configuracion
    (codi_ensayo, desc_ensayo, desc_medicion_1, desc_medicion_2, desc_medicion_3, desc_medicion_4,
     desc_medicion_5, desc_medicion_6, desc_medicion_7, desc_medicion_8, desc_medicion_9)
VALUES
    ('VIS', 'Viscosidad Stormer',         'Viscosidad (KU)', 'Temperatura (°C)', 'Densidad (g/ml)',
     NULL, NULL, NULL, NULL, NULL, NULL),
    ('PH',  'pH y conductividad',         'pH', 'Conductividad (µS/cm)', 'Temperatura (°C)',
     '', '', '', '', '', ''),
    ('SEC', 'Tiempo de secado',           'Secado al tacto (min)', 'Secado duro (min)', '    ',
     'Repintado (h)', NULL, NULL, NULL, NULL, NULL),
    ('GRA', 'Granulometría por tamizado', 'Malla 10', 'Malla 20', 'Malla 40', 'Malla 60', 'Malla 80',
     'Malla 100', 'Malla 140', 'Malla 200', 'Fondo'),
    ('COL', 'Colorimetría CIELab',        'L*', 'a*', 'b*', 'ΔE', 'Brillo 60°',
     NULL, NULL, NULL, NULL),
    ('SOL', 'Sólidos y cenizas',          'Sólidos en peso (%)', 'Cenizas (%)', 'Humedad (%)',
     NULL, NULL, NULL, NULL, NULL, NULL),
    ('ADH', 'Adherencia y dureza',        'Adherencia (grado)', 'Espesor seco (µm)', 'Dureza lápiz',
     NULL, NULL, NULL, NULL, NULL, NULL),
    ('RQU', 'Resistencia química',        'Agua 24 h', 'Alcohol etílico', 'Ácido acético 5%',
     'Hidróxido de sodio 2%', 'Detergente', 'Nafta', 'Aguarrás', 'Lavandina', 'Vinagre');

-- 12 product lines x 3 finishes x 8 colours, codes by line; every tenth product
-- also has a second formula.
INSERT INTO prodvtas (codi_prod, codi_form, desc_prod)
SELECT CONCAT(ELT(line, 'LTX', 'ESM', 'BAR', 'IMP', 'FAO', 'END', 'LAC', 'SEL', 'PIS', 'MEM', 'CON', 'REV'),
              '-', LPAD(seq, 4, '0')),
       ELT(1 + seq % 3, '001', 'A12', 'B07'),
       CONCAT(ELT(line, 'Pintura látex', 'Esmalte sintético', 'Barniz poliuretánico',
                        'Impermeabilizante acrílico', 'Fondo antióxido', 'Enduido plástico',
                        'Laca nitrocelulósica', 'Sellador para madera', 'Pintura para pisos',
                        'Membrana líquida', 'Convertidor de óxido', 'Revestimiento texturado'),
              ' ',
              IF(line IN (1, 9, 10, 7),
                 ELT(finish, 'satinada', 'mate', 'brillante'),
                 ELT(finish, 'satinado', 'mate', 'brillante')),
              ' ',
              ELT(colour, IF(line IN (1, 9, 10, 7), 'blanca', 'blanco'), IF(line IN (1, 9, 10, 7), 'negra', 'negro'),
                  'gris perla', 'verde inglés', 'azul marino', 'marrón', 'ocre', 'color marfil'))
FROM (SELECT seq,
             1 + (seq - 1) % 12 AS line,
             1 + ((seq - 1) DIV 12) % 3 AS finish,
             1 + ((seq - 1) DIV 36) % 8 AS colour
      FROM seq_1_to_288) p;

INSERT INTO prodvtas (codi_prod, codi_form, desc_prod)
SELECT codi_prod, 'N01', CONCAT(desc_prod, ' (nueva)')
FROM prodvtas
WHERE CAST(RIGHT(codi_prod, 4) AS UNSIGNED) % 10 = 0;

-- 4000 entries. Every 97th names a product that prodvtas lacks, so the program
-- does not list it. Values beyond an assay's measurements are NULL, and a few
-- within them are missing too.
INSERT INTO ensayos_ingresos
    (n_ingreso, fecha, hora, usuario, codi_ensayo, codi_prod, codi_form,
     medicion_1, medicion_2, medicion_3, medicion_4, medicion_5,
     medicion_6, medicion_7, medicion_8, medicion_9)
SELECT 20000 + e.seq,
       CURDATE() - INTERVAL ((e.seq * 37) % 120) DAY,
       SEC_TO_TIME(7 * 3600 + (e.seq * 1031) % (11 * 3600)),
       ELT(1 + (e.seq * 7) % 6, 'mgonzalez', 'jperez', 'lrodriguez', 'afernandez', 'sgomez', 'cdiaz'),
       ELT(e.t, 'VIS', 'PH', 'SEC', 'GRA', 'COL', 'SOL', 'ADH', 'RQU'),
       IF(e.seq % 97 = 0, 'XXX-9999', p.codi_prod),
       IF(e.seq % 97 = 0, '001', p.codi_form),
       IF(1 <= e.n AND e.seq % 53 <> 1, ROUND(e.t * 10 + ((e.seq * 131) % 2000) / 100, 3), NULL),
       IF(2 <= e.n AND e.seq % 53 <> 2, ROUND(e.t * 5  + ((e.seq * 173) % 1500) / 100, 3), NULL),
       IF(3 <= e.n AND e.seq % 53 <> 3, ROUND(e.t * 2  + ((e.seq * 211) % 999) / 1000, 3), NULL),
       IF(4 <= e.n AND e.seq % 53 <> 4, ROUND(((e.seq * 239) % 5000) / 100, 3), NULL),
       IF(5 <= e.n AND e.seq % 53 <> 5, ROUND(((e.seq * 257) % 4000) / 100, 3), NULL),
       IF(6 <= e.n AND e.seq % 53 <> 6, ROUND(((e.seq * 271) % 3000) / 100, 3), NULL),
       IF(7 <= e.n AND e.seq % 53 <> 7, ROUND(((e.seq * 283) % 2000) / 100, 3), NULL),
       IF(8 <= e.n AND e.seq % 53 <> 8, ROUND(((e.seq * 307) % 1000) / 100, 3), NULL),
       IF(9 <= e.n AND e.seq % 53 <> 9, ROUND(-5 + ((e.seq * 311) % 1000) / 100, 3), NULL)
FROM (SELECT seq,
             1 + seq % 8 AS t,
             ELT(1 + seq % 8, 3, 3, 4, 9, 5, 3, 3, 9) AS n
      FROM seq_1_to_4000) e
JOIN (SELECT codi_prod, codi_form, ROW_NUMBER() OVER (ORDER BY codi_prod, codi_form) AS rn
      FROM prodvtas) p
  ON p.rn = 1 + (e.seq * 13) % (SELECT COUNT(*) FROM prodvtas);
