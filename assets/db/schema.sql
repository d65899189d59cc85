-- The phrase database: questions, canned answers and the one appearance row of the oracle window.
CREATE TABLE Pergs (Perg TEXT);
CREATE TABLE Resps (Resp TEXT);
CREATE TABLE Config (
    lbl1font       TEXT,
    lbl1caption    TEXT,
    lbl1cor        INTEGER,
    txtFont        TEXT,
    txtCor         INTEGER,
    cmdCaption     TEXT,
    lbl1sublinhado INTEGER,
    lbl1bold       INTEGER,
    lbl1italic     INTEGER,
    txtbold        INTEGER,
    Txtitalic      INTEGER
);
-- The look as laid out: white prompt, window-text question box (0x80000008), no styles.
INSERT INTO Config VALUES ('MS Sans Serif', 'Faça aqui a sua Pergunta...', 16777215,
                           'MS Sans Serif', -2147483640, '&Pergunta...', 0, 0, 0, 0, 0);
