# autostart 10
10 PRINT "sum ";2+3
20 FOR i=1 TO 3: PRINT i;" squared is ";i*i: NEXT i
30 PRINT "a","b";TAB 20;"c"
40 PRINT AT 10,4;"at ten"
50 PRINT "done `^"
