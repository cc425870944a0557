# autostart 10
10 OPEN #4;"b"
20 INPUT #4;a$
30 PRINT #4;"got ";a$
40 GO TO 20
