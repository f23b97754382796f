/* probe(): registers the test package's helpers for windows (TvProbeSend, TvProbeChild,
   TvProbeSpinValues). */
do f = 1 to 3
  name = word('TvProbeSend TvProbeChild TvProbeSpinValues', f)
  call RxFuncAdd name, 'TolvanesProbe', name
end
return 0
