# autostart 10
10 LET n=0
20 PRINT AT 0,0;n
30 LET n=n+1
40 GO TO 20
